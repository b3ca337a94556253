/* Test control of ruzivorazad2: what only tests need. */
#ifndef RUZIVORAZAD2_TEST_H
#define RUZIVORAZAD2_TEST_H

#ifdef __cplusplus
extern "C" {
#endif

/* The port the running server listens on; 0 while it is not serving. */
__attribute__((visibility("default"))) int hkxTestBoundPort(void);

#ifdef __cplusplus
}
#endif

#endif
