"""Prints one encoded word per charset name that Python's codecs can write:
the name, a tab, the text in UTF-8, a tab, and the word in B encoding. The
text is the first sample the codec writes without loss."""
import base64
import codecs
import sys

PROBEN = ["Grüße aus Köln", "Привет, мир", "Γειά σου", "שלום עולם", "مرحبا", "日本語のテキスト",
          "中文邮件", "香港郵件", "한국어 메일", "ภาษาไทย", "Łódź i Kraków", "Şişli, İzmir",
          "Ŵẁ ẃ", "Șț€", "Ðŋ", "ĀĒĪ", "Tiếng Việt", "Žluťoučký kůň", "Ĉu vi", "abc"]

for name in sys.argv[1:]:
    try:
        codecs.lookup(name)
    except LookupError:
        continue
    for probe in PROBEN:
        try:
            roh = probe.encode(name)
            if roh.decode(name) != probe:
                continue
        except (UnicodeError, LookupError):
            continue
        wort = "=?%s?B?%s?=" % (name, base64.b64encode(roh).decode("ascii"))
        print("%s\t%s\t%s" % (name, probe, wort))
        break
