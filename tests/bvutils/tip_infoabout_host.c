/* A plain C host of the tip and info-about dialogs (no Qt of its own). Each call blocks this
 * thread in the dialog's modal loop, where the dialog's procedure runs, while a second thread
 * plays the user through the window service's host calls: it waits for the dialog and its panel,
 * presses buttons and the close box, and reads the panel's pixels. Run by chost/run-host.sh,
 * whose fake xdg-open records what it is asked to open.
 *
 *   tip_infoabout_host <path of libbvutils.so> <captures folder> [--x11] */
#include "HostApi.h"
#include "bvutils.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#define FN(name) static __typeof__(&name) p##name
FN(ToolTip);
FN(BInfoAbout);
FN(HostActiveModalWindow);
FN(HostGetDlgItem);
FN(HostSendMessage);
FN(HostGetDC);
FN(HostReleaseDC);
FN(HostGetPixel);
#undef FN
#define RESOLVE(handle, name) (p##name = (__typeof__(p##name))dlsym(handle, #name))

enum { WM_CLOSE = 0x0010, BM_GETCHECK = 0x00F0, BM_CLICK = 0x00F5 };
enum { IdClose = 300, IdPanel = 400, IdShowAtStart = 600, IdNext = 700, IdGoToSite = 700 };
enum { PaleYellow = 0xCCFFFF };

static int failures = 0;

static void Expect(int ok, const char* what, int line) {
    if (!ok) {
        fprintf(stderr, "FAIL line %d: %s\n", line, what);
        ++failures;
    }
}
#define CHECK(cond) Expect((cond) != 0, #cond, __LINE__)

static void Pause(void) {
    struct timespec t = {0, 10 * 1000 * 1000};
    nanosleep(&t, NULL);
}

/* What the panel shows, folded into one number; 0 when it has no pixels. */
static unsigned long PanelPrint(void* dialog, int* redInk, int* darkInk, int32_t* corner) {
    void* panel = pHostGetDlgItem(dialog, IdPanel);
    void* dc = pHostGetDC(panel);
    unsigned long print = 0;
    *redInk = *darkInk = 0;
    *corner = pHostGetPixel(dc, 0, 0);
    for (int y = 0; dc && y < 400; ++y)
        for (int x = 0; x < 600; ++x) {
            const int32_t c = pHostGetPixel(dc, x, y);
            if (c < 0)
                break;
            const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
            *redInk += r > 150 && g < 110 && b < 110;
            *darkInk += r < 110 && g < 110 && b < 110;
            print = print * 31 + (unsigned long)c + 1;
        }
    pHostReleaseDC(panel, dc);
    return print;
}

/* Waits up to ten seconds for `done`, polling. */
#define WAIT_FOR(done)                                                                             \
    do {                                                                                           \
        for (int i_ = 0; i_ < 1000 && !(done); ++i_)                                               \
            Pause();                                                                               \
    } while (0)

struct User {
    /* What to do. */
    int tip;          /* the tip dialog, else the info-about dialog */
    int toggleBox;    /* click the show-at-start box */
    int nextPresses;  /* presses of the next button, each awaited on the panel */
    int closeMessage; /* by the close box, else by `closeId` */
    int closeId;
    /* What was seen. */
    int dialogSeen;
    int panelDrawn;
    int repaints;
    int boxAtClose;
};

static void PlayUser(struct User* u) {
    void* dialog = NULL;
    WAIT_FOR((dialog = pHostActiveModalWindow()) != NULL);
    u->dialogSeen = dialog != NULL;
    if (!dialog)
        return;
    int red = 0, dark = 0;
    int32_t corner = -1;
    unsigned long shown = 0;
    /* Drawn: the tip panel pale yellow with its text, the info panel with its red line. */
    WAIT_FOR((shown = PanelPrint(dialog, &red, &dark, &corner)) != 0 &&
             (u->tip ? corner == PaleYellow && dark > 0 : red > 0 && dark > 0));
    u->panelDrawn = u->tip ? corner == PaleYellow && dark > 0 : red > 0 && dark > 0;
    for (int i = 0; i < u->nextPresses; ++i) {
        pHostSendMessage(pHostGetDlgItem(dialog, IdNext), BM_CLICK, 0, 0);
        unsigned long now = shown;
        WAIT_FOR((now = PanelPrint(dialog, &red, &dark, &corner)) != shown);
        u->repaints += now != shown && corner == PaleYellow;
        shown = now;
    }
    void* box = pHostGetDlgItem(dialog, IdShowAtStart);
    if (u->toggleBox)
        pHostSendMessage(box, BM_CLICK, 0, 0);
    u->boxAtClose = (int)pHostSendMessage(box, BM_GETCHECK, 0, 0);
    if (u->closeMessage)
        pHostSendMessage(dialog, WM_CLOSE, 0, 0);
    else
        pHostSendMessage(pHostGetDlgItem(dialog, u->closeId), BM_CLICK, 0, 0);
}

/* One thread plays the user for every dialog in turn: it takes each part handed to it, plays it
 * and says it has. */
static pthread_mutex_t userLock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t userWake = PTHREAD_COND_INITIALIZER;
static struct User* handed = NULL;
static struct User* played = NULL;
static int allPlayed = 0;

static void* UserThread(void* unused) {
    (void)unused;
    pthread_mutex_lock(&userLock);
    for (;;) {
        while (!handed && !allPlayed)
            pthread_cond_wait(&userWake, &userLock);
        if (!handed)
            break;
        struct User* u = handed;
        handed = NULL;
        pthread_mutex_unlock(&userLock);
        PlayUser(u);
        pthread_mutex_lock(&userLock);
        played = u;
        pthread_cond_broadcast(&userWake);
    }
    pthread_mutex_unlock(&userLock);
    return NULL;
}

static void HandToUser(struct User* u) {
    pthread_mutex_lock(&userLock);
    handed = u;
    pthread_cond_broadcast(&userWake);
    pthread_mutex_unlock(&userLock);
}

static void AwaitUser(struct User* u) {
    pthread_mutex_lock(&userLock);
    while (played != u)
        pthread_cond_wait(&userWake, &userLock);
    pthread_mutex_unlock(&userLock);
}

/* The arguments the fake opener got for its `index`-th start equal `expected`, one argument. */
static int Opened(const char* dir, int index, const char* expected) {
    char path[4096], got[4096];
    snprintf(path, sizeof path, "%s/open-%d", dir, index);
    FILE* f = NULL;
    WAIT_FOR((f = fopen(path, "rb")) != NULL);
    if (!f)
        return 0;
    const size_t n = fread(got, 1, sizeof got, f);
    fclose(f);
    return n == strlen(expected) + 1 && memcmp(got, expected, n) == 0;
}

static void TipDialog(uint32_t showAtStart, struct User user, int32_t expected) {
    user.tip = 1;
    HandToUser(&user);
    const int32_t result = pToolTip(NULL, 0, 0, "tips.txt", showAtStart);
    AwaitUser(&user);
    CHECK(user.dialogSeen && user.panelDrawn);
    CHECK(user.repaints == user.nextPresses);
    CHECK(user.boxAtClose == (expected == -1));
    CHECK(result == expected);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: tip_infoabout_host <libbvutils.so> <captures folder> [--x11]\n");
        return 2;
    }
    const char* captures = argv[2];
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    void* platform = lib ? dlopen("libwinservice.so", RTLD_NOW | RTLD_NOLOAD) : NULL;
    if (!platform || !RESOLVE(lib, ToolTip) || !RESOLVE(lib, BInfoAbout) ||
        !RESOLVE(platform, HostActiveModalWindow) || !RESOLVE(platform, HostGetDlgItem) ||
        !RESOLVE(platform, HostSendMessage) || !RESOLVE(platform, HostGetDC) ||
        !RESOLVE(platform, HostReleaseDC) || !RESOLVE(platform, HostGetPixel)) {
        fprintf(stderr, "cannot load %s or find what it exports\n", argv[1]);
        return 1;
    }

    pthread_t user;
    pthread_create(&user, NULL, UserThread, NULL);

    FILE* tips = fopen("tips.txt", "wb");
    fputs("The first tip.\r\nThe second tip.\r\nThe third tip.\r\n", tips);
    fclose(tips);

    /* No dialog without a tip: ShowAtStart comes back unchanged, all 32 bits. */
    CHECK(pToolTip(NULL, 0, 0, "missing.txt", 0x12345678u) == 0x12345678);

    /* The tip dialog: the next button repaints the panel, wrapping after the third tip; the box
     * as it is at the close decides the result, by the close button or the close box. */
    TipDialog(1, (struct User){.nextPresses = 3, .closeId = IdClose}, -1);
    TipDialog(1, (struct User){.toggleBox = 1, .closeId = IdClose}, 0);
    TipDialog(0x10000, (struct User){.toggleBox = 1, .closeMessage = 1}, -1);
    TipDialog(0, (struct User){.nextPresses = 1, .closeMessage = 1}, 0);

    /* The info-about dialog: the go-to-site button opens the maker's site and closes it; the
     * close button and the close box close it and open nothing. */
    struct User site = {.closeId = IdGoToSite};
    HandToUser(&site);
    pBInfoAbout(NULL, NULL, "Quillon", "0.9.0 RC1");
    AwaitUser(&site);
    CHECK(site.dialogSeen && site.panelDrawn);
    CHECK(Opened(captures, 1, "http://www.brenvik.example/"));

    struct User closeButton = {.closeId = IdClose}, closeBox = {.closeMessage = 1};
    HandToUser(&closeButton);
    pBInfoAbout(NULL, NULL, "Quillon", "A second line too long for the panel, pulled left");
    AwaitUser(&closeButton);
    HandToUser(&closeBox);
    pBInfoAbout(NULL, NULL, "Quillon", "0.9.0");
    AwaitUser(&closeBox);
    CHECK(closeButton.dialogSeen && closeButton.panelDrawn);
    CHECK(closeBox.dialogSeen && closeBox.panelDrawn);
    pthread_mutex_lock(&userLock);
    allPlayed = 1;
    pthread_cond_broadcast(&userWake);
    pthread_mutex_unlock(&userLock);
    pthread_join(user, NULL);

    /* Everything closed: no modal dialog is left, and nothing else was opened. */
    CHECK(pHostActiveModalWindow() == NULL);
    char path[4096];
    snprintf(path, sizeof path, "%s/open-2", captures);
    FILE* extra = fopen(path, "rb");
    CHECK(extra == NULL);
    if (extra)
        fclose(extra);

    if (failures == 0)
        printf("all passed\n");
    return failures ? 1 : 0;
}
