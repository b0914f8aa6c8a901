/* A plain C host (no Qt of its own) whose first calls into the library are four splash screens
 * at once from four threads: the library starts its GUI thread once, and every caller waits for
 * it to be whole. Then sizes that cannot be drawn fail at once with no window. Each race runs in
 * a fresh process of its own, several times over.
 *
 *   splash_race_host <path of libbvutils.so> <captures folder> [--x11] */
#include "HostApi.h"
#include "bvutils.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { Threads = 4, Races = 20 };

static __typeof__(&BSplashScreen) pBSplashScreen;
static __typeof__(&HostIsWindowVisible) pHostIsWindowVisible;
static pthread_barrier_t barrier;

static void* ShowSplash(void* result) {
    pthread_barrier_wait(&barrier);
    *(BVHWND*)result = pBSplashScreen(NULL, NULL, 64, 48);
    return NULL;
}

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int Race(const char* library) {
    void* lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    void* platform = lib ? dlopen("libwinservice.so", RTLD_NOW | RTLD_NOLOAD) : NULL;
    if (!platform) {
        fprintf(stderr, "cannot load %s: %s\n", library, dlerror());
        return 1;
    }
    pBSplashScreen = (__typeof__(pBSplashScreen))dlsym(lib, "BSplashScreen");
    pHostIsWindowVisible = (__typeof__(pHostIsWindowVisible))dlsym(platform, "HostIsWindowVisible");
    if (!pBSplashScreen || !pHostIsWindowVisible)
        return 1;
    pthread_t threads[Threads];
    BVHWND splashes[Threads] = {0};
    pthread_barrier_init(&barrier, NULL, Threads);
    for (int i = 0; i < Threads; ++i)
        pthread_create(&threads[i], NULL, ShowSplash, &splashes[i]);
    int failures = 0;
    for (int i = 0; i < Threads; ++i) {
        pthread_join(threads[i], NULL);
        if (!splashes[i] || !pHostIsWindowVisible(splashes[i])) {
            fprintf(stderr, "FAIL: splash %d from its own thread is not shown\n", i);
            ++failures;
        }
    }
    /* 100000 keeps its low 16 bits, 34464; 0xFFFFFFFF is 65535: gigabytes of picture. */
    const uint32_t sizes[][2] = {{100000, 100000}, {0xFFFFFFFFu, 0xFFFFFFFFu}, {65535, 8000}};
    for (int i = 0; i < 3; ++i) {
        const double start = Now();
        const BVHWND splash = pBSplashScreen(NULL, NULL, sizes[i][0], sizes[i][1]);
        const double took = Now() - start;
        if (splash || took > 1.0) {
            fprintf(stderr, "FAIL: %u x %u gave %p after %.1f s\n", sizes[i][0], sizes[i][1],
                    splash, took);
            ++failures;
        }
    }
    return failures;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: splash_race_host <libbvutils.so> <captures folder> [--x11]\n");
        return 2;
    }
    int failed = 0;
    for (int i = 0; i < Races; ++i) {
        fflush(NULL);
        const pid_t child = fork();
        if (child == 0)
            _exit(Race(argv[1]) ? 1 : 0);
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fprintf(stderr, "FAIL: race %d ended with status %d\n", i, status);
            ++failed;
        }
    }
    printf("%d of %d races passed\n", Races - failed, Races);
    return failed ? 1 : 0;
}
