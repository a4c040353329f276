"""Waiting on the accessibility bus for the pyatspi clients of the bridge's
bus test and of bench/atspi.sh: the GLib loop turns while they wait, so
events and replies arrive."""

import time

from gi.repository import GLib


def pumpe(sekunden, schritt=0.02):
    ende = time.monotonic() + sekunden
    kontext = GLib.MainContext.default()
    while time.monotonic() < ende:
        while kontext.iteration(False):
            pass
        time.sleep(schritt)


def warte(bedingung, sekunden=10):
    """The first true value of bedingung within the time, else None; a bus
    error while asking counts as not yet."""
    ende = time.monotonic() + sekunden
    while time.monotonic() < ende:
        try:
            wert = bedingung()
            if wert:
                return wert
        except GLib.Error:
            pass
        pumpe(0.1)
    return None
