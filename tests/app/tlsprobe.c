/* Stands in for an outside library loaded into the program: it calls the
 * TLS and BIO-pair functions without linking OpenSSL itself, so they must
 * resolve through the process that loads it. */
#include <openssl/bio.h>
#include <openssl/ssl.h>

__attribute__((visibility("default"))) int tlsProbe(void)
{
    SSL_CTX *context = SSL_CTX_new(TLS_method());
    BIO *near = NULL;
    BIO *far = NULL;
    int ok = context != NULL && BIO_new_bio_pair(&near, 0, &far, 0) == 1;
    if (ok) {
        SSL *ssl = SSL_new(context);
        ok = ssl != NULL;
        if (ssl) {
            SSL_set_bio(ssl, near, near);
            near = NULL;
            SSL_free(ssl);
        }
    }
    BIO_free(near);
    BIO_free(far);
    SSL_CTX_free(context);
    return ok;
}
