/* A program of another maker built against the installed bvutils alone: its header, its library
 * and one call, which hands a web address to the desktop's opener.
 *
 *   consumer URL */
#include <bvutils.h>

#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: consumer URL\n");
        return 2;
    }
    const int32_t result = GoURL(NULL, argv[1]);
    printf("GoURL: %d\n", (int)result);
    return result > 32 ? 0 : 1;
}
