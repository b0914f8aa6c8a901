/* A plain C host of the about box (no Qt of its own, no message loop of its own): BAboutBox
 * returns at once, and the box opens and animates on the library's own GUI thread while this
 * thread only waits for its input.
 *
 *   aboutbox_host <path of libbvutils.so>
 *
 * Prints "RETURNED" when the call is back. Then each line "again" on stdin calls BAboutBox once
 * more and prints "AGAIN"; end of input ends the process, with the box still open if it is. */
#include "bvutils.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: aboutbox_host <libbvutils.so>\n");
        return 2;
    }
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    __typeof__(&BAboutBox) about = (__typeof__(&BAboutBox))dlsym(lib, "BAboutBox");
    if (!about) {
        fprintf(stderr, "BAboutBox is missing\n");
        return 1;
    }

    /* The first call starts the library's GUI thread; the box and its scroller follow on it. */
    about(0);
    printf("RETURNED\n");
    fflush(stdout);

    char line[64];
    while (fgets(line, sizeof line, stdin)) {
        if (strncmp(line, "again", 5) == 0) {
            about(0);
            printf("AGAIN\n");
            fflush(stdout);
        }
    }
    return 0;
}
