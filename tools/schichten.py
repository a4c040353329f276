#!/usr/bin/python3
"""Checks that every project include points down the layers, never up.

Each rule names the files it covers (a folder with everything below it, or
with "*" only the files directly inside) and the folders they must not
include. A violation prints the file, the line and the include, and the run
fails. Includes are read from the repository root; one that is not written
from the root is taken relative to its file.

Inside the toolkit library the folders form layers of their own (UI_SCHICHTEN).
An include that reaches up there is allowed only when AUFWAERTS lists it with
its reason; a listed include that is gone fails too, so the list only shrinks.

  tools/schichten.py [repository root]
"""

import re
import sys
from pathlib import Path
from typing import NamedTuple

TOOLKIT_OBEN = ["ui/framework/", "ui/controls/", "ui/theme/", "ui/accessibility/", "ui/hosts/"]
ENGINE = ["pst/", "mail/", "mailmodel/"]


class Regel(NamedTuple):
    erfasst: str        # a folder with everything below it, or "folder/*"
    verbote: list       # folders never included; "!folder" for all but it
    grund: str
    ausser: tuple = ()  # folders below erfasst that the rule leaves out


REGELN = [
    Regel("base/", ["!base/"], "base/ is the bottom layer and includes nothing else of the project"),
    Regel("pst/", ["mail/", "mailmodel/"], "the data file engine knows no mail transport and no mail model"),
    Regel("mail/", ["mailmodel/"], "the mail transport knows no mail model"),
    *[Regel(engine, ["ui/", "app/"], "the mail engine and model have no user interface") for engine in ENGINE],
    Regel("ui/", ["mailmodel/", "app/"], "the toolkit knows neither the mail model nor the application"),
    Regel("ui/", ["mail/dbus/"], "only the desktop services and the Linux host speak D-Bus",
          ("ui/accessibility/", "ui/hosts/linux/")),
    Regel("ui/core/", ["ui/graphics/", "ui/text/"], "the property system lies below graphics and text"),
    Regel("ui/graphics/", ["ui/text/"], "graphics lies below text"),
    *[Regel(unten, TOOLKIT_OBEN, "core, graphics and text lie below the element tree and everything on it")
      for unten in ["ui/core/", "ui/text/", "ui/graphics/"]],
    Regel("ui/graphics/*", ["ui/graphics/raster/", "ui/graphics/imaging/"],
          "the graphics values lie below the rasterizer and the image decoders"),
]

# The folders of the toolkit library zerant_ui, lowest first. They are one
# library because a few calls go up, but each layer builds on those before it:
# the element tree with input, layout, styles and animation; the hosts, which
# bind a window's tree and input manager to the desktop (the Linux host is a
# library above zerant_ui, but its includes follow the same order); the text
# controls; the basic controls, windows and popups; the items controls and
# menus; the theme; the desktop services and accessibility, which read every
# element's automation data.
UI_SCHICHTEN = [
    "ui/framework/",
    "ui/hosts/",
    "ui/controls/text/",
    "ui/controls/basic/",
    "ui/controls/items/",
    "ui/theme/",
    "ui/accessibility/",
]
# Tests and the test window host link the whole library.
UI_OHNE_SCHICHTEN = ("/tests/", "ui/framework/testing/")

# The theme's resource keys live once, in ui/theme/, and every layer of the
# toolkit reads them; they and the theme they key include only the element
# tree, so reading them reaches no control, template or peer.
VOKABULAR = {"ui/theme/ThemeSchluessel.h", "ui/theme/ThemeSchluesselTafel.h", "ui/theme/Fluent.h"}

# The includes that reach up a layer today, each with its reason: (file,
# included file, why). A new one fails until it is listed here.
AUFWAERTS = [
    # The element tree falls back to the theme, reports to automation, makes
    # text blocks and scroll bars and lets a window take its keys.
    ("ui/framework/tree/UIElement.h", "ui/accessibility/AutomationDaten.h", "every element carries its automation data"),
    ("ui/framework/tree/UIElement.cpp", "ui/accessibility/AutomationBeobachtung.h", "an element reports its changed automation data"),
    ("ui/framework/tree/UIElement.cpp", "ui/accessibility/AutomationPeer.h", "an element makes its automation peer"),
    ("ui/framework/tree/FrameworkElement.cpp", "ui/controls/basic/Window.h", "FindName stops at a nested window"),
    ("ui/framework/tree/Fensterwurzel.cpp", "ui/controls/basic/Window.h", "the window root lets its window take default and system keys"),
    ("ui/framework/tree/Fensterwurzel.cpp", "ui/controls/items/menus/MenuBase.h", "every window root registers the menus' and tool tips' handlers in one order"),
    ("ui/framework/input/EingabeFokus.cpp", "ui/accessibility/AutomationBeobachtung.h", "a focus change is reported to automation"),
    ("ui/framework/layout/ScrollViewer.cpp", "ui/controls/basic/ScrollBar.h", "the scroll viewer makes its scroll bars"),
    ("ui/framework/layout/ScrollViewer.cpp", "ui/controls/items/VirtualizingStackPanel.h", "the scroll viewer drives the virtualizing panel's offset"),
    ("ui/framework/layout/ScrollViewer.cpp", "ui/accessibility/ScrollViewerAutomationPeer.h", "the scroll viewer makes its automation peer"),
    ("ui/framework/layout/PathIcon.cpp", "ui/controls/text/TextElement.h", "an icon takes the inherited foreground"),
    ("ui/framework/styling/ContentPresenter.cpp", "ui/controls/text/TextBlock.h", "text content is shown in a text block"),
    ("ui/framework/styling/Expander.h", "ui/theme/FluentGlyphe.h", "the expander's template draws the theme's chevron"),
    ("ui/controls/items/menus/MenuItem.cpp", "ui/theme/FluentGlyphe.h", "a menu entry's template draws the theme's check mark and arrow"),
    ("ui/framework/styling/Expander.cpp", "ui/controls/text/TextElement.h", "the expander's header takes the inherited foreground"),
    ("ui/framework/styling/Expander.cpp", "ui/accessibility/ExpanderAutomationPeer.h", "the expander makes its automation peer"),
    ("ui/framework/shell/NativesMenue.cpp", "ui/controls/items/menus/MenuItem.h", "a native menu is exported from menu items"),
    ("ui/controls/items/tree/TreeViewItem.cpp", "ui/theme/FluentGlyphe.h", "the tree row's template draws the theme's expander triangle"),
    # The hosts make the accessibility snapshot and the desktop services of
    # their windows, read a window's wished size and show the first window.
    ("ui/hosts/Fensterbindung.cpp", "ui/accessibility/Barrierebaum.h", "a window binding makes its window's accessibility snapshot"),
    ("ui/hosts/Fensterbindung.cpp", "ui/controls/items/menus/Menu.h", "a headless window's menu bar shows the window's exported menu bar"),
    ("ui/hosts/Headless.h", "ui/accessibility/BarriereEreignis.h", "the headless window records the snapshot's events"),
    ("ui/hosts/Headless.cpp", "ui/accessibility/Barrierebaum.h", "the headless window subscribes to the snapshot it was handed"),
    ("ui/hosts/linux/LinuxHost.h", "ui/accessibility/DBusVerbindung.h", "the Linux host opens the session bus for the desktop services"),
    ("ui/hosts/linux/LinuxHost.cpp", "ui/accessibility/SniTaskleiste.h", "the Linux host puts the tray icons on the session bus"),
    ("ui/hosts/linux/LinuxHost.cpp", "ui/accessibility/AtspiDienst.h", "the Linux host makes the AT-SPI2 bridge"),
    ("ui/hosts/linux/x11/X11Fenster.cpp", "ui/accessibility/AtspiDienst.h", "an X11 window registers its snapshot with the bridge"),
    ("ui/hosts/linux/wayland/WaylandFenster.cpp", "ui/accessibility/AtspiDienst.h", "a Wayland window registers its snapshot with the bridge"),
    ("ui/hosts/linux/LinuxDBusSocket.h", "ui/accessibility/DBusSocket.h", "the Linux host gives the bus connection its socket"),
    ("ui/hosts/linux/Fensterdateiwahl.cpp", "ui/accessibility/Fensterportal.h", "a Wayland window chooses files through the portal"),
    # The scene program's folder-tree scene (test-only) builds its window.
    ("ui/hosts/linux/wayland/WaylandFenster.cpp", "ui/accessibility/Fensterportal.h", "a Wayland window keeps its portal"),
    ("ui/hosts/linux/x11/X11Fenster.cpp", "ui/accessibility/Fensterportal.h", "an X11 window keeps its portal"),
    ("ui/hosts/linux/ZerantApp.cpp", "ui/controls/basic/Window.h", "the start-up shows the application's first window"),
    ("ui/hosts/linux/ZerantApp.cpp", "ui/theme/PlattformMerkmale.h", "the start-up picks the theme's platform look"),
    # Text controls and windows take menus, lists, buttons and tool tips from
    # the controls above them.
    ("ui/controls/text/AutoCompleteBox.cpp", "ui/controls/basic/Popup.h", "the suggestions open in a popup"),
    ("ui/controls/text/AutoCompleteKlappe.cpp", "ui/controls/basic/Popup.h", "the suggestions open in a popup"),
    ("ui/controls/text/AutoCompleteKlappe.cpp", "ui/controls/items/ListBox.h", "the suggestions are a list box"),
    ("ui/controls/text/SearchBox.cpp", "ui/controls/basic/Button.h", "the search box has a clear button"),
    ("ui/controls/text/SearchBox.cpp", "ui/controls/basic/Popup.h", "the search box's suggestions open in a popup"),
    ("ui/controls/text/SelectableTextBlock.cpp", "ui/controls/items/menus/ContextMenu.h", "selectable text has a copy menu"),
    ("ui/controls/text/SelectableTextBlock.cpp", "ui/controls/items/menus/MenuItem.h", "selectable text has a copy menu"),
    ("ui/controls/text/Verweisflaeche.cpp", "ui/controls/basic/ToolTipService.h", "a link shows its tool tip"),
    # Controls make their own automation peers.
    ("ui/controls/text/SelectableTextBlock.cpp", "ui/accessibility/SelectableTextBlockAutomationPeer.h", "selectable text makes its automation peer"),
    ("ui/controls/text/DokumentAnsicht.cpp", "ui/accessibility/DokumentAnsichtAutomationPeer.h", "the document view makes its automation peer"),
    ("ui/controls/text/RichTextBox.cpp", "ui/accessibility/RichTextBoxAutomationPeer.h", "the rich-text box makes its automation peer"),
    ("ui/controls/text/TextBox.cpp", "ui/accessibility/TextBoxAutomationPeer.h", "the text box makes its automation peer"),
    ("ui/controls/text/PasswordBox.cpp", "ui/accessibility/PasswordBoxAutomationPeer.h", "the password box makes its automation peer"),
    ("ui/controls/basic/ButtonBase.cpp", "ui/accessibility/ButtonBaseAutomationPeer.h", "a button makes its automation peer"),
    ("ui/controls/basic/Chip.h", "ui/controls/items/ItemsControl.h", "a chip group is an items control"),
    ("ui/controls/basic/Chip.h", "ui/controls/items/SelectionMode.h", "a chip group has a selection mode"),
    ("ui/controls/basic/SegmentedControl.h", "ui/controls/items/ItemsControl.h", "a segmented control is an items control"),
    ("ui/controls/basic/SegmentedControl.h", "ui/controls/items/SelectionMode.h", "a segmented control has a selection mode"),
    ("ui/controls/basic/SegmentedControl.cpp", "ui/controls/items/Selector.h", "a segment's check mark follows Selector.IsSelected"),
    ("ui/controls/basic/Window.cpp", "ui/controls/items/menus/ContextMenu.h", "a window's system menu is a context menu"),
    ("ui/controls/basic/Window.cpp", "ui/controls/items/menus/MenuItem.h", "the window menu's standard entries are menu items"),
    ("ui/controls/items/Selector.cpp", "ui/accessibility/SelectorAutomationPeer.h", "the selector makes its automation peer"),
    ("ui/controls/items/ComboBox.cpp", "ui/accessibility/ComboBoxAutomationPeer.h", "the combo box makes its automation peer"),
    ("ui/controls/items/StatusBar.cpp", "ui/accessibility/LeistenAutomationPeers.h", "the status bar and its fields make their automation peers"),
    ("ui/controls/items/ToolBar.cpp", "ui/accessibility/LeistenAutomationPeers.h", "the tool bar makes its automation peer"),
    ("ui/controls/items/NotificationCard.cpp", "ui/accessibility/LeistenAutomationPeers.h", "the notices make their automation peers"),
    ("ui/controls/basic/date/Calendar.h", "ui/controls/items/Selector.h", "the calendar's selection event carries the selector's arguments"),
    ("ui/controls/basic/date/Calendar.cpp", "ui/accessibility/AutomationBeobachtung.h", "the calendar reports a moved today mark"),
    ("ui/controls/basic/date/Kalenderaufbau.cpp", "ui/accessibility/AutomationBeobachtung.h", "the calendar reports refreshed cells"),
    ("ui/controls/basic/date/Calendar.cpp", "ui/accessibility/KalenderAutomationPeers.h", "the calendar makes its automation peer"),
    ("ui/controls/basic/date/Kalenderzellen.cpp", "ui/accessibility/KalenderAutomationPeers.h", "the calendar's cells make their automation peers"),
    ("ui/controls/basic/ToggleButton.cpp", "ui/accessibility/ToggleButtonAutomationPeer.h", "a toggle button makes its automation peer"),
    ("ui/controls/basic/RadioButton.cpp", "ui/accessibility/ToggleButtonAutomationPeer.h", "a radio button makes its automation peer"),
    ("ui/controls/basic/Chip.cpp", "ui/accessibility/SchliessknopfAutomationPeer.h", "a chip's close button makes its automation peer"),
    ("ui/controls/basic/GridSplitter.cpp", "ui/accessibility/RangeBaseAutomationPeer.h", "the grid splitter makes its automation peer"),
    ("ui/controls/basic/RangeBase.cpp", "ui/accessibility/RangeBaseAutomationPeer.h", "a range control makes its automation peer"),
    ("ui/controls/basic/ProgressBar.cpp", "ui/accessibility/RangeBaseAutomationPeer.h", "the progress bar makes its automation peer"),
    ("ui/controls/basic/RangeSlider.cpp", "ui/accessibility/RangeBaseAutomationPeer.h", "a range slider's thumb makes its automation peer"),
    ("ui/controls/basic/date/Segmentfeld.cpp", "ui/accessibility/SegmentfeldAutomationPeers.h", "the segmented field and its segments make their automation peers"),
    ("ui/controls/basic/date/TimePicker.cpp", "ui/controls/items/ListBox.h", "the time picker's drop-down lists the times of the day"),
    ("ui/controls/items/ListBox.cpp", "ui/accessibility/SelectorItemAutomationPeer.h", "a list row makes its automation peer"),
    ("ui/controls/items/menus/MenuItem.cpp", "ui/accessibility/SelectorItemAutomationPeer.h", "a menu entry makes its automation peer"),
    ("ui/controls/items/tree/TreeView.cpp", "ui/accessibility/TreeViewAutomationPeer.h", "the tree view makes its automation peer"),
    ("ui/controls/items/tree/TreeViewItem.cpp", "ui/accessibility/TreeViewAutomationPeer.h", "a tree row makes its automation peer"),
    ("ui/controls/items/menus/Ribbon.cpp", "ui/accessibility/RibbonAutomationPeers.h", "the ribbon makes its automation peer"),
    ("ui/controls/items/menus/RibbonGroup.cpp", "ui/accessibility/RibbonAutomationPeers.h", "a ribbon group makes its automation peer"),
]

QUELLEN = ("base", "pst", "mail", "mailmodel", "ui", "app", "testsupport")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def erfasst(muster, datei):
    if muster.endswith("*"):
        ordner = muster[:-1]
        return datei.startswith(ordner) and "/" not in datei[len(ordner):]
    return datei.startswith(muster)


def schicht(datei):
    """The index of the toolkit layer the file is in, or None."""
    if any(teil in datei if teil.startswith("/") else datei.startswith(teil) for teil in UI_OHNE_SCHICHTEN):
        return None
    for nummer, ordner in enumerate(UI_SCHICHTEN):
        if datei.startswith(ordner):
            return nummer
    return None


def verboten(verbote, ziel):
    for verbot in verbote:
        if verbot.startswith("!"):
            if not ziel.startswith(verbot[1:]):
                return True
        elif ziel.startswith(verbot):
            return True
    return False


def ziel_von(wurzel, datei, include):
    """The include as a path from the root, or None outside the project."""
    if include.split("/")[0] in QUELLEN and (wurzel / include).exists():
        return include
    neben = (wurzel / datei).parent / include
    if neben.exists():
        return neben.resolve().relative_to(wurzel.resolve()).as_posix()
    return None


def pruefe(wurzel, aufwaerts=AUFWAERTS):
    erlaubt = {(datei, ziel) for datei, ziel, _ in aufwaerts}
    gesehen = set()
    verstoesse = []
    for ordner in QUELLEN:
        for pfad in sorted((wurzel / ordner).rglob("*")):
            if pfad.suffix not in (".h", ".cpp") or not pfad.is_file():
                continue
            datei = pfad.relative_to(wurzel).as_posix()
            regeln = [regel for regel in REGELN
                      if erfasst(regel.erfasst, datei) and not any(datei.startswith(a) for a in regel.ausser)]
            eigene = schicht(datei)
            if not regeln and eigene is None:
                continue
            with pfad.open(encoding="utf-8") as text:
                for nummer, zeile in enumerate(text, 1):
                    treffer = INCLUDE.match(zeile)
                    if not treffer:
                        continue
                    ziel = ziel_von(wurzel, datei, treffer.group(1))
                    if ziel is None:
                        continue
                    ort = f'{datei}:{nummer}: #include "{treffer.group(1)}"'
                    for regel in regeln:
                        if verboten(regel.verbote, ziel):
                            verstoesse.append(f"{ort}: {regel.grund}")
                    oben = schicht(ziel)
                    if datei in VOKABULAR and oben is not None and oben > 0 and ziel not in VOKABULAR:
                        verstoesse.append(f"{ort}: the theme's keys are read by every layer and may include "
                                          "only the element tree and what lies below it")
                    if eigene is None or oben is None or oben <= eigene or ziel in VOKABULAR:
                        continue
                    if (datei, ziel) in erlaubt:
                        gesehen.add((datei, ziel))
                    else:
                        verstoesse.append(f"{ort}: {UI_SCHICHTEN[eigene]} lies below {UI_SCHICHTEN[oben]}; "
                                          "an include that must reach up belongs in AUFWAERTS with its reason")
    for datei, ziel, _ in aufwaerts:
        if (datei, ziel) not in gesehen:
            verstoesse.append(f'{datei}: #include "{ziel}" is listed in AUFWAERTS but no longer reaches up; '
                              "drop its line")
    return verstoesse


def main():
    wurzel = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
    verstoesse = pruefe(wurzel)
    for verstoss in verstoesse:
        print(verstoss, file=sys.stderr)
    if verstoesse:
        print(f"Schichten: {len(verstoesse)} Include(s) gegen die Schichtung", file=sys.stderr)
        return 1
    print("Schichten: alle Includes zeigen nach unten")
    return 0


if __name__ == "__main__":
    sys.exit(main())
