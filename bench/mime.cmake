# The MIME parser against GMime on one generated corpus, and the transfer
# decoders against OpenSSL's EVP Base64 decoder.
find_package(PkgConfig REQUIRED)
find_package(OpenSSL REQUIRED)
pkg_check_modules(ZERANT_BENCH_GMIME REQUIRED IMPORTED_TARGET gmime-3.0)
zerant_bench(mime bench_mime.cpp DEPS zerant_mail_mime PkgConfig::ZERANT_BENCH_GMIME OpenSSL::Crypto)
