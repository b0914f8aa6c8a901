/* A plain C host of the utility library (no Qt of its own): loads it, finds the eight exports by
 * name and by ordinal, and calls those that need no user. Run by run-host.sh, which puts a fake
 * xdg-open first on PATH that records its arguments.
 *
 *   bvhost <path of libbvutils.so> <captures folder> [--x11]
 *
 * With --x11 (a real X display), after setting a splash's alpha it prints "ALPHA-SET" and waits
 * for a line on stdin, while the script reads the window's opacity from the X server. */
#include "HostApi.h"
#include "bvutils.h"

/* Everything is reached through the loader, as a host that only has the library's file would: the
 * library's exports through dlsym, the window service's host calls from the window service's
 * library that came with it. */
#define FN(name) static __typeof__(&name) p##name
FN(BAboutBox);
FN(BSplashScreen);
FN(BSplashScreenRES);
FN(GoBVURL);
FN(ToolTip);
FN(GoURL);
FN(BSetAlpha);
FN(HostGetDC);
FN(HostReleaseDC);
FN(HostGetPixel);
FN(HostIsWindow);
FN(HostIsWindowVisible);
FN(HostGetWindowRect);
FN(HostDestroyWindow);
FN(HostWorkArea);
FN(HostHasLayeredWindows);
FN(HostWindowOpacity);
FN(HostGetProcAddress);
FN(HostGetProcAddressByOrdinal);
FN(HostFindResource);
#undef FN
#define RESOLVE(handle, name) (p##name = (__typeof__(p##name))dlsym(handle, #name))

#include <dirent.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int failures = 0;

#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            fprintf(stderr, "FAIL %s:%d: %s\n", __FILE__, __LINE__, #cond);                        \
            ++failures;                                                                            \
        }                                                                                          \
    } while (0)

static int CountThreads(void) {
    int n = 0;
    DIR* d = opendir("/proc/self/task");
    struct dirent* e;
    while (d && (e = readdir(d)))
        if (e->d_name[0] != '.')
            ++n;
    if (d)
        closedir(d);
    return n;
}

static void Pause(void) {
    struct timespec t = {0, 50 * 1000 * 1000};
    nanosleep(&t, NULL);
}

/* The arguments the fake opener got for its `index`-th start, NUL-separated; its length, or -1
 * when it has not written them within ten seconds. */
static long Captured(const char* dir, int index, char* out, long size) {
    char path[4096];
    snprintf(path, sizeof path, "%s/open-%d", dir, index);
    for (int i = 0; i < 200; ++i) {
        FILE* f = fopen(path, "rb");
        if (f) {
            long n = (long)fread(out, 1, (size_t)size, f);
            fclose(f);
            return n;
        }
        Pause();
    }
    return -1;
}

/* Exactly one argument, equal to `expected`. */
static int OneArgument(const char* dir, int index, const char* expected) {
    char got[8192];
    const long n = Captured(dir, index, got, sizeof got);
    const long want = (long)strlen(expected) + 1;
    return n == want && memcmp(got, expected, (size_t)want) == 0;
}

/* The pixel (x, y) of an 8-bit bottom-up palette BMP, as 0x00BBGGRR. */
static int32_t BmpPixel(const unsigned char* bmp, int x, int y) {
    const uint32_t offset = bmp[10] | bmp[11] << 8 | bmp[12] << 16 | (uint32_t)bmp[13] << 24;
    const int32_t w = bmp[18] | bmp[19] << 8, h = bmp[22] | bmp[23] << 8;
    const int row = ((w * 8 + 31) / 32) * 4;
    const unsigned char index = bmp[offset + (size_t)(h - 1 - y) * row + x];
    const unsigned char* rgbq = bmp + 14 + 40 + index * 4; /* blue, green, red */
    return rgbq[2] | rgbq[1] << 8 | rgbq[0] << 16;
}

/* Every pixel of the window's w x h client area is `expected(x, y)` or, when no picture is
 * given, white. */
static int SameAsPicture(BVHWND wnd, int w, int h, const unsigned char* bmp) {
    void* dc = pHostGetDC(wnd);
    int same = dc != NULL;
    for (int y = 0; same && y < h; ++y)
        for (int x = 0; same && x < w; ++x)
            same = pHostGetPixel(dc, x, y) == (bmp ? BmpPixel(bmp, x, y) : 0xFFFFFF);
    pHostReleaseDC(wnd, dc);
    return same;
}

static const char* const Names[8] = {"BAboutBox", "BSplashScreen", "BSplashScreenRES", "GoBVURL",
                                     "ToolTip",   "GoURL",         "BInfoAbout",       "BSetAlpha"};

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: bvhost <libbvutils.so> <captures folder> [--x11]\n");
        return 2;
    }
    const char* captures = argv[2];
    const int x11 = argc > 3 && strcmp(argv[3], "--x11") == 0;

    /* Loading does no work of its own: no thread is started. */
    const int threadsBefore = CountThreads();
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    CHECK(CountThreads() == threadsBefore);
    void* platform = dlopen("libwinservice.so", RTLD_NOW | RTLD_NOLOAD);
    if (!platform) {
        fprintf(stderr, "the window service did not come with %s\n", argv[1]);
        return 1;
    }
    int resolved = RESOLVE(lib, BAboutBox) && RESOLVE(lib, BSplashScreen) &&
                   RESOLVE(lib, BSplashScreenRES) && RESOLVE(lib, GoBVURL) &&
                   RESOLVE(lib, ToolTip) && RESOLVE(lib, GoURL) && RESOLVE(lib, BSetAlpha);
    resolved = resolved && RESOLVE(platform, HostGetDC) && RESOLVE(platform, HostReleaseDC) &&
               RESOLVE(platform, HostGetPixel) && RESOLVE(platform, HostIsWindow) &&
               RESOLVE(platform, HostIsWindowVisible) && RESOLVE(platform, HostGetWindowRect) &&
               RESOLVE(platform, HostDestroyWindow) && RESOLVE(platform, HostWorkArea) &&
               RESOLVE(platform, HostHasLayeredWindows) && RESOLVE(platform, HostWindowOpacity) &&
               RESOLVE(platform, HostGetProcAddress) &&
               RESOLVE(platform, HostGetProcAddressByOrdinal) &&
               RESOLVE(platform, HostFindResource);
    if (!resolved) {
        fprintf(stderr, "an export is missing\n");
        return 1;
    }

    /* The eight exports by name, exactly as written, and by ordinal. */
    for (int i = 0; i < 8; ++i) {
        void* byName = dlsym(lib, Names[i]);
        CHECK(byName != NULL);
        CHECK(pHostGetProcAddress(lib, Names[i]) == byName);
        CHECK(pHostGetProcAddressByOrdinal(lib, (uint16_t)(i + 1)) == byName);
    }
    CHECK(pHostGetProcAddress(lib, "gourl") == NULL);
    CHECK(pHostGetProcAddressByOrdinal(lib, 0) == NULL);
    CHECK(pHostGetProcAddressByOrdinal(lib, 9) == NULL);
    CHECK(pHostGetProcAddress((void*)0x1000, "GoURL") == NULL);

    /* The version record. */
    uint32_t size = 0;
    const char* version = pHostFindResource(lib, "VERSION", "VERSION", &size);
    CHECK(version != NULL);
    if (version) {
        char text[1024] = {0};
        memcpy(text, version, size < sizeof text - 1 ? size : sizeof text - 1);
        CHECK(strstr(text, "FileVersion=0.9.5.245\n") != NULL);
        CHECK(strstr(text, "ProductVersion=1.0.0.0\n") != NULL);
    }

    /* Web links: the address reaches the opener as one literal argument. */
    const char* hostile = "x -x \"quoted\" 'single'; touch pwned; $(touch pwned2) `touch pwned3` "
                          "&& echo > pwned4 | cat";
    CHECK(pGoURL(NULL, hostile) > 32);
    CHECK(OneArgument(captures, 1, hostile));
    CHECK(pGoBVURL(NULL) > 32);
    CHECK(OneArgument(captures, 2, "http://www.brenvik.example/"));
    CHECK(pGoURL(NULL, "") <= 32);
    CHECK(pGoURL(NULL, NULL) <= 32);
    char* path = getenv("PATH") ? strdup(getenv("PATH")) : NULL;
    setenv("PATH", "/nonexistent", 1);
    CHECK(pGoURL(NULL, "http://www.brenvik.example/") <= 32);
    if (path) {
        setenv("PATH", path, 1);
        free(path);
    }

    /* Splash screens: from the library's own bitmap, from a device context, without a source. */
    uint32_t backSize = 0;
    const unsigned char* back = pHostFindResource(lib, "BACK", "BITMAP", &backSize);
    CHECK(back != NULL && backSize > 54);
    BVHWND res = pBSplashScreenRES(NULL, lib, "BACK", 81, 81);
    CHECK(res != NULL && pHostIsWindowVisible(res));
    CHECK(back && SameAsPicture(res, 81, 81, back));

    void* source = pHostGetDC(res);
    BVHWND copy = pBSplashScreen(NULL, source, 40, 30);
    pHostReleaseDC(res, source);
    CHECK(copy != NULL);
    CHECK(back && SameAsPicture(copy, 40, 30, back));

    /* Only the low 16 bits of width and height count; no source gives white. */
    BVHWND plain = pBSplashScreen(NULL, NULL, 0x10000 + 50, 0x70000 + 20);
    int32_t r[4], area[4];
    CHECK(pHostGetWindowRect(plain, r));
    CHECK(r[2] - r[0] == 50 && r[3] - r[1] == 20);
    pHostWorkArea(area);
    CHECK(r[0] == (area[2] - area[0] - 50) / 2 && r[1] == (area[3] - area[1] - 20) / 2);
    CHECK(SameAsPicture(plain, 50, 20, NULL));

    /* A missing bitmap, a module that is none, an integer resource id, a context that is none:
     * white, and nothing breaks. */
    BVHWND missing = pBSplashScreenRES(NULL, lib, "NOSUCH", 10, 10);
    BVHWND badModule = pBSplashScreenRES(NULL, (BVHINSTANCE)0x1234, "BACK", 10, 10);
    BVHWND intName = pBSplashScreenRES(NULL, lib, (const char*)5, 10, 10);
    BVHWND badDc = pBSplashScreen(NULL, (BVHDC)0x5678, 10, 10);
    CHECK(SameAsPicture(missing, 10, 10, NULL) && SameAsPicture(badModule, 10, 10, NULL));
    CHECK(SameAsPicture(intName, 10, 10, NULL) && SameAsPicture(badDc, 10, 10, NULL));

    /* Window alpha: only the low byte counts; a child or an invalid window is left alone. */
    CHECK(pBSetAlpha(res, 0x300 + 128) == 0);
    CHECK(pHostWindowOpacity(res) == (pHostHasLayeredWindows() ? 128 : 255));
    CHECK(pBSetAlpha((BVHWND)0xDEAD0, 7) == 0);
    if (x11) {
        CHECK(pHostHasLayeredWindows());
        printf("ALPHA-SET\n");
        fflush(stdout);
        char line[64];
        CHECK(fgets(line, sizeof line, stdin) && strncmp(line, "ok", 2) == 0);
    }

    /* The caller destroys its splashes. */
    BVHWND all[] = {res, copy, plain, missing, badModule, intName, badDc};
    for (unsigned i = 0; i < sizeof all / sizeof all[0]; ++i) {
        CHECK(pHostDestroyWindow(all[i]));
        CHECK(!pHostIsWindow(all[i]));
    }

    /* The rest needs no user: the about box returns at once whatever its argument; the tip
     * dialog without a file shows nothing and hands back ShowAtStart. */
    pBAboutBox(0xFFFFFFFFu);
    CHECK(pToolTip(NULL, 0xFFFFFFFFu, 12345, NULL, 7) == 7);

    /* Nothing in the address ran as a command. */
    char pwned[4096];
    for (int i = 0; i < 5; ++i) {
        snprintf(pwned, sizeof pwned, i ? "pwned%d" : "pwned", i);
        CHECK(access(pwned, F_OK) != 0);
    }
    if (failures == 0)
        printf("all passed\n");
    return failures ? 1 : 0;
}
