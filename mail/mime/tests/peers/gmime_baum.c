/* Prints the part tree of each message file as one JSON line, as GMime reads
 * it; the same form as baum.py. With --woerter, decodes each line of standard
 * input as a header value instead and prints it as one JSON string per line.
 * A test-side oracle, never linked into the libraries. */
#include <gmime/gmime.h>
#include <stdio.h>
#include <string.h>

/* Writes s as a JSON string, or null for a null pointer. Bytes from 0x20 up other than quote and
   backslash pass unchanged, so UTF-8 stays as it is. The unsigned pointer matters: as signed
   values, UTF-8 bytes would be negative and land in the control character branch. */
static void json_text(const char* s)
{
    if (!s) {
        fputs("null", stdout);
        return;
    }
    putchar('"');
    for (const unsigned char* p = (const unsigned char*)s; *p; ++p) {
        if (*p == '"' || *p == '\\')
            printf("\\%c", *p);
        else if (*p < 0x20)
            printf("\\u%04x", *p);
        else
            putchar(*p);
    }
    putchar('"');
}

/* Must give the same result as Fnv in PeerVergleichTest.cpp. With n == 0 data is not read, so it
   may be null. */
static unsigned long long fnv(const unsigned char* data, size_t n)
{
    unsigned long long h = 0xcbf29ce484222325ULL;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ data[i]) * 0x100000001b3ULL;
    return h;
}

/* Nonzero until the first leaf of a file is printed. main sets it for each file, and blatt uses it
   to place commas across its recursion. */
static int erstes;

/* Prints leaves depth first and descends through containers without printing them. */
static void blatt(GMimeObject* obj)
{
    if (GMIME_IS_MULTIPART(obj)) {
        GMimeMultipart* mp = GMIME_MULTIPART(obj);
        int n = g_mime_multipart_get_count(mp);
        for (int i = 0; i < n; ++i)
            blatt(g_mime_multipart_get_part(mp, i));
        return;
    }
    /* An attached message is replaced by its own leaves. If it has no content, control falls
       through and it is printed as a leaf itself. */
    if (GMIME_IS_MESSAGE_PART(obj)) {
        GMimeMessage* m = g_mime_message_part_get_message(GMIME_MESSAGE_PART(obj));
        if (m && g_mime_message_get_mime_part(m)) {
            blatt(g_mime_message_get_mime_part(m));
            return;
        }
    }
    GMimeContentType* ct = g_mime_object_get_content_type(obj);
    /* Both branches yield a string this function owns, so it can be lowered in place and freed at
       the end. */
    char* typ = ct ? g_mime_content_type_get_mime_type(ct) : g_strdup("text/plain");
    for (char* p = typ; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p += 32;
    GByteArray* bytes = g_byte_array_new();
    const char* datei = NULL;
    if (GMIME_IS_PART(obj)) {
        datei = g_mime_part_get_filename(GMIME_PART(obj));
        GMimeDataWrapper* w = g_mime_part_get_content(GMIME_PART(obj));
        if (w) {
            GMimeStream* s = g_mime_stream_mem_new_with_byte_array(bytes);
            /* Without this the stream would free the byte array on unref, although its contents
               are printed further down. */
            g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(s), FALSE);
            g_mime_data_wrapper_write_to_stream(w, s);
            g_object_unref(s);
        }
    }
    printf("%s{\"typ\":", erstes ? "" : ",");
    erstes = 0;
    json_text(typ);
    printf(",\"charset\":");
    json_text(ct ? g_mime_content_type_get_parameter(ct, "charset") : NULL);
    printf(",\"datei\":");
    json_text(datei);
    printf(",\"groesse\":%u,\"hash\":\"%016llx\"", bytes->len, fnv(bytes->data, bytes->len));
    if (GMIME_IS_TEXT_PART(obj) && (!strcmp(typ, "text/plain") || !strcmp(typ, "text/html"))) {
        char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(obj));
        printf(",\"text\":");
        json_text(text);
        g_free(text);
    }
    putchar('}');
    g_byte_array_free(bytes, TRUE);
    g_free(typ);
}

static void woerter(void)
{
    /* A line has to fit with its newline into 8191 bytes, otherwise fgets returns it in pieces and
       the output no longer has one line per input line. */
    char zeile[8192];
    while (fgets(zeile, sizeof zeile, stdin)) {
        zeile[strcspn(zeile, "\r\n")] = '\0';
        char* text = g_mime_utils_header_decode_text(NULL, zeile);
        json_text(text);
        putchar('\n');
        g_free(text);
    }
}

int main(int argc, char** argv)
{
    g_mime_init();
    if (argc == 2 && strcmp(argv[1], "--woerter") == 0) {
        woerter();
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        /* A file that cannot be opened gets no output line, and the test then finds no entry for
           it. */
        GMimeStream* s = g_mime_stream_file_open(argv[i], "rb", NULL);
        if (!s)
            continue;
        GMimeParser* parser = g_mime_parser_new_with_stream(s);
        GMimeMessage* m = g_mime_parser_construct_message(parser, NULL);
        printf("{\"datei\":");
        json_text(argv[i]);
        printf(",\"blaetter\":[");
        erstes = 1;
        if (m && g_mime_message_get_mime_part(m))
            blatt(g_mime_message_get_mime_part(m));
        printf("]}\n");
        if (m)
            g_object_unref(m);
        g_object_unref(parser);
        g_object_unref(s);
    }
    return 0;
}
