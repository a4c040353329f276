/* The peer of bench_dbus_verbindung: an echo service written with sd-bus on
 * the private bus named by its first argument. It owns "t.Echo" and serves
 * /t with Echo (s -> s), Gross (ay -> u, the length), Fd (h -> t, the size
 * of the file behind the descriptor) and Signale (u -> (), then that many
 * "Ping" (u) signals). */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>

/* Each handler reads its arguments from the call and answers it before returning; a negative errno
   returned instead makes sd-bus send an error reply. main connects, registers the table and then
   serves all calls one after another on a single thread. */
static int echo(sd_bus_message* m, void* data, sd_bus_error* fehler)
{
    (void)data;
    (void)fehler;
    const char* text = NULL;
    int r = sd_bus_message_read(m, "s", &text);
    if (r < 0)
        return r;
    return sd_bus_reply_method_return(m, "s", text);
}

static int gross(sd_bus_message* m, void* data, sd_bus_error* fehler)
{
    (void)data;
    (void)fehler;
    /* Points into the message, so the array is measured without being copied. */
    const void* bytes = NULL;
    size_t laenge = 0;
    int r = sd_bus_message_read_array(m, 'y', &bytes, &laenge);
    if (r < 0)
        return r;
    return sd_bus_reply_method_return(m, "u", (unsigned)laenge);
}

static int fd(sd_bus_message* m, void* data, sd_bus_error* fehler)
{
    (void)data;
    /* The descriptor stays owned by the message, which closes it; closing it here would close it
       twice. */
    int d = -1;
    int r = sd_bus_message_read(m, "h", &d);
    if (r < 0)
        return r;
    struct stat st;
    if (fstat(d, &st) != 0)
        return sd_bus_error_set_errno(fehler, errno);
    return sd_bus_reply_method_return(m, "t", (unsigned long long)st.st_size);
}

static int signale(sd_bus_message* m, void* data, sd_bus_error* fehler)
{
    (void)data;
    (void)fehler;
    unsigned zahl = 0;
    int r = sd_bus_message_read(m, "u", &zahl);
    if (r < 0)
        return r;
    /* The reply is queued before the signals, so the caller sees it first. A count of 3 then sends
       Ping 0, 1 and 2; 0 sends none. */
    r = sd_bus_reply_method_return(m, "");
    if (r < 0)
        return r;
    sd_bus* bus = sd_bus_message_get_bus(m);
    for (unsigned i = 0; i < zahl; ++i) {
        r = sd_bus_emit_signal(bus, "/t", "t.Echo", "Ping", "u", i);
        if (r < 0)
            return r;
    }
    return 1;
}

/* The signatures must match what the handlers read and reply. */
static const sd_bus_vtable tabelle[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Echo", "s", "s", echo, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Gross", "ay", "u", gross, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Fd", "h", "t", fd, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Signale", "u", "", signale, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "Aufruf: dbus_echo <Busadresse>\n");
        return 2;
    }
    sd_bus* bus = NULL;
    /* Each step runs only if the one before succeeded, so r keeps the first error. Descriptor
       passing has to be negotiated before the start, and the name is requested last so that
       whoever sees it finds /t already served. */
    int r = sd_bus_new(&bus);
    if (r >= 0)
        r = sd_bus_set_address(bus, argv[1]);
    if (r >= 0)
        r = sd_bus_set_bus_client(bus, 1);
    if (r >= 0)
        r = sd_bus_negotiate_fds(bus, 1);
    if (r >= 0)
        r = sd_bus_start(bus);
    if (r >= 0)
        r = sd_bus_add_object_vtable(bus, NULL, "/t", "t.Echo", tabelle, NULL);
    if (r >= 0)
        r = sd_bus_request_name(bus, "t.Echo", 0);
    if (r < 0) {
        fprintf(stderr, "dbus_echo: %s\n", strerror(-r));
        return 1;
    }
    for (;;) {
        r = sd_bus_process(bus, NULL);
        if (r < 0)
            break;
        /* A positive result means there may be more to do at once; waiting is right only after 0. */
        if (r > 0)
            continue;
        r = sd_bus_wait(bus, (uint64_t)-1);
        if (r < 0 && r != -EINTR)
            break;
    }
    sd_bus_unref(bus);
    /* A connection closed by the bus is the normal end and counts as success. */
    return r < 0 && r != -ECONNRESET ? 1 : 0;
}
