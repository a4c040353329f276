/* GTK 3's side of bench/vorlagen.sh: 1,000 buttons, 1,000 check buttons and
 * 1,000 entries in a box in a scrolled window of an 800 x 600 offscreen
 * window, made, styled, laid out and drawn once per round. Prints
 * "gtk_ms <median of the rounds>". */
#include <gtk/gtk.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double jetzt_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

static int vergleiche(const void *a, const void *b)
{
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

static void leere_warteschlange(void)
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

static double runde(void)
{
    char text[64];
    const double anfang = jetzt_ms();
    GtkWidget *fenster = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(fenster), 800, 600);
    GtkWidget *rolle = gtk_scrolled_window_new(NULL, NULL);
    gtk_widget_set_size_request(rolle, 800, 600);
    GtkWidget *spalte = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    for (int i = 0; i < 1000; ++i) {
        snprintf(text, sizeof text, "Senden %d", i);
        gtk_box_pack_start(GTK_BOX(spalte), gtk_button_new_with_label(text), FALSE, FALSE, 0);
        snprintf(text, sizeof text, "Gelesen %d", i);
        gtk_box_pack_start(GTK_BOX(spalte), gtk_check_button_new_with_label(text), FALSE, FALSE, 0);
        GtkWidget *eintrag = gtk_entry_new();
        snprintf(text, sizeof text, "Betreff %d", i);
        gtk_entry_set_text(GTK_ENTRY(eintrag), text);
        gtk_box_pack_start(GTK_BOX(spalte), eintrag, FALSE, FALSE, 0);
    }
    gtk_container_add(GTK_CONTAINER(rolle), spalte);
    gtk_container_add(GTK_CONTAINER(fenster), rolle);
    gtk_widget_show_all(fenster);
    /* Lays the window out now and paints it once into an image. */
    gtk_container_check_resize(GTK_CONTAINER(fenster));
    cairo_surface_t *flaeche = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600);
    cairo_t *stift = cairo_create(flaeche);
    gtk_widget_draw(fenster, stift);
    cairo_destroy(stift);
    cairo_surface_flush(flaeche);
    const double dauer = jetzt_ms() - anfang;
    if (cairo_surface_status(flaeche) != CAIRO_STATUS_SUCCESS) {
        fprintf(stderr, "GTK hat kein Bild gezeichnet.\n");
        exit(1);
    }
    cairo_surface_destroy(flaeche);
    gtk_widget_destroy(fenster);
    leere_warteschlange();
    return dauer;
}

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    enum { RUNDEN = 15 };
    double zeiten[RUNDEN];
    runde(); /* warms the theme and font caches, as the other side's first round does */
    for (int i = 0; i < RUNDEN; ++i)
        zeiten[i] = runde();
    qsort(zeiten, RUNDEN, sizeof zeiten[0], vergleiche);
    printf("gtk_ms %.3f\n", zeiten[RUNDEN / 2]);
    return 0;
}
