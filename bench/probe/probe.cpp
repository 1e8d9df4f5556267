// bench_probe: watches a program's window from outside, through the X server.
//
//   bench_probe wm-ready [--timeout-ms N]
//       Waits until a window manager has announced itself on the root window
//       (_NET_SUPPORTING_WM_CHECK naming a live window).
//
//   bench_probe run [options] -- PROGRAM [ARGS...]
//       Starts PROGRAM and times it, from just before the exec to the moment
//       the X server shows its window mapped, cut to the expected shape and
//       painted at the expected pixels. Then, as asked, reads its memory,
//       puts it through a mixed use (clicks and key presses in turn, each
//       waited out), measures it over an idle window, drives a number of
//       extent steps (a click or a key press each, timed until the server
//       holds the new shape and the expected pixels have changed), and
//       closes it. Prints one JSON object on stdout.
//
// Coordinates in the options are window coordinates. Any of them may be
// written H, H+n or H-n, where H is the window's height: the starting height
// at start-up and in the mixed use, the height a step is expected to reach in
// a step check, and the height before the step for the click point.
//
// The probe only waits in poll() on the X connection between checks: the
// checks run when an event says something may have changed (MapNotify,
// ShapeNotify, Damage, ...), with a slow fallback poll in case an event is
// missed, so it takes next to no time from the X server while it waits.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Times a child program by what the X server reports about its window. For a run, parseRun fills
// an Options, runProgram spawns the child, and a Probe finds its window through the process id in
// _NET_WM_PID and keeps it as the target of later calls. Waits for a window state go through
// Probe::waitFor, which drains events and reruns the caller's check. X errors land in g_lastError,
// so code that relies on it clears it before a request and tests it after the reply. Results
// gather in one Json object; once the child is running, each exit closes it and prints that
// object.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// Positive when b is later than a. The cast cuts off fractions of a microsecond, so 1999 ns counts
// as 1 us.
long long microsBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(b - a).count();
}

// Callers rely on this not returning: the parsers call it in the middle of an expression or a
// branch and go on as if the input were good.
[[noreturn]] void usage(const char *why)
{
    std::fprintf(stderr, "bench_probe: %s\n", why);
    std::fprintf(stderr,
                 "usage: bench_probe wm-ready [--timeout-ms N]\n"
                 "       bench_probe run [--height H] [--shape RECTS] [--pixel X,Y,R,G,B]...\n"
                 "                       [--timeout-ms N] [--settle-ms N] [--idle-ms N] [--idle-click X,Y]\n"
                 "                       [--use-click X,Y[:EXPECT] | --use-key [ctrl+][shift+][alt+]KEYSYM[:EXPECT]]...\n"
                 "                       [--use-snaps PREFIX]\n"
                 "                       [--steps N (--click X,Y | --key) [--step-pixel X,Y,R,G,B]...\n"
                 "                        [--step-label X,Y,W,H] [--step-timeout-ms N] [--step-gap-ms N]]\n"
                 "                       [--nudge-us N] [--log FILE] [--snap FILE.ppm] -- PROGRAM [ARGS...]\n"
                 "       EXPECT: resized, moved, opened, closed or changed\n");
    std::exit(64);
}

// ---------------------------------------------------------------- expressions

// A coordinate: a number, or H plus or minus a number.
struct Coord {
    // When set, offset is added to the height handed to at(); otherwise offset is the coordinate
    // itself.
    bool relative = false;
    int offset = 0;
    // The height is supplied at each use, so one parsed option serves several heights: H-10 gives
    // 204 at height 214 and 205 at height 215, while a plain 10 stays 10.
    int at(int height) const { return relative ? height + offset : offset; }
};

// Returns nothing on malformed text and leaves the message to the caller, which knows the option's
// name. "H" alone is offset 0, "H-10" keeps its sign in the number part and parses as -10, and
// "H10" is refused for want of a sign.
std::optional<Coord> parseCoord(std::string s)
{
    Coord c;
    std::size_t pos = 0;
    if (!s.empty() && (s[0] == 'H' || s[0] == 'h')) {
        c.relative = true;
        pos = 1;
        if (pos == s.size())
            return c;
        if (s[pos] != '+' && s[pos] != '-')
            return std::nullopt;
    }
    const std::string rest = s.substr(pos);
    if (rest.empty())
        return std::nullopt;
    // errno has to be cleared first because strtol sets it on overflow but does not reset it on
    // success. The end pointer catches trailing text, as in "12px", and a lone sign, where nothing
    // is converted. The range limit keeps the later sum of height and offset well inside an int.
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(rest.c_str(), &end, 10);
    if (errno || *end != '\0' || v < -100000 || v > 100000)
        return std::nullopt;
    c.offset = static_cast<int>(v);
    return c;
}

// Splits at commas and insists on exactly count fields, so callers can index the result without
// checking. The name in what only serves the error message.
std::vector<Coord> parseCoords(const std::string &s, std::size_t count, const char *what)
{
    std::vector<Coord> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) {
        auto c = parseCoord(item);
        if (!c)
            usage((std::string("bad number in ") + what + ": " + s).c_str());
        out.push_back(*c);
    }
    if (out.size() != count)
        usage((std::string("wrong number of fields in ") + what + ": " + s).c_str());
    return out;
}

// Kept as unevaluated coordinates because the start-up check and each step compare the same
// template against a different window height.
struct RectTemplate {
    Coord x, y, w, h;
};

// Rectangles are separated by white space and their fields by commas, so "0,0,300,40
// 0,40,300,H-40" gives two. An empty list is refused here, since shapeIs takes an empty template
// to mean that any shape will do.
std::vector<RectTemplate> parseShape(const std::string &s)
{
    std::vector<RectTemplate> out;
    std::stringstream in(s);
    std::string item;
    while (in >> item) {
        auto c = parseCoords(item, 4, "--shape");
        out.push_back({c[0], c[1], c[2], c[3]});
    }
    if (out.empty())
        usage("--shape needs at least one rectangle");
    return out;
}

// The position may depend on the height, but the colour channels are plain numbers from 0 to 255,
// which parsePixel enforces.
struct PixelCheck {
    Coord x, y;
    int r, g, b;
};

PixelCheck parsePixel(const std::string &s)
{
    auto c = parseCoords(s, 5, "--pixel");
    // The fields were all parsed as coordinates, so a channel could still be written with an H or
    // lie outside a byte. Both are refused here, because pixelsAre shifts the channels into one
    // packed value without masking them.
    auto channel = [&](const Coord &v) {
        if (v.relative || v.offset < 0 || v.offset > 255)
            usage(("colour out of range in " + s).c_str());
        return v.offset;
    };
    return {c[0], c[1], channel(c[2]), channel(c[3]), channel(c[4])};
}

// One action of the mixed use: a click or a key press, and what it must have
// brought about before the next one starts. Waiting for it, rather than for a
// fixed time, keeps a busy machine from running one action into the next (a
// click on a list that has not opened yet lands on whatever lies beneath).
struct UseAction {
    // driveUse uses these values as indexes into its table of message texts, so the two must keep
    // the same order.
    enum class Expect { Nothing, Resized, Moved, Opened, Closed, Changed };
    std::string text;                        // as given, for messages
    std::optional<std::vector<Coord>> click; // else a key
    KeySym key = NoSymbol;
    unsigned modifiers = 0;
    Expect expect = Expect::Nothing;
};

// Takes the whole option text as well, only to quote it in the message. An empty name, as in
// "5,5:", is not in the map and is refused like any other unknown one.
UseAction::Expect parseExpect(const std::string &s, const std::string &whole)
{
    using E = UseAction::Expect;
    static const std::map<std::string, E> names = {
        {"resized", E::Resized}, {"moved", E::Moved}, {"opened", E::Opened},
        {"closed", E::Closed}, {"changed", E::Changed}};
    const auto it = names.find(s);
    if (it == names.end())
        usage(("unknown expectation in " + whole + " (resized, moved, opened, closed, changed)").c_str());
    return it->second;
}

// Splits "WHAT:EXPECT" at its last colon.
std::pair<std::string, UseAction::Expect> splitExpect(const std::string &s)
{
    // Without a colon there is nothing to wait for but the settling time. "20,H-10:opened" splits
    // into "20,H-10" and Opened.
    const auto colon = s.rfind(':');
    if (colon == std::string::npos)
        return {s, UseAction::Expect::Nothing};
    return {s.substr(0, colon), parseExpect(s.substr(colon + 1), s)};
}

// The text keeps the expectation as well, so a failure message shows the action just as it was
// given on the command line.
UseAction parseUseClick(const std::string &s)
{
    UseAction a;
    a.text = "click " + s;
    const auto [at, expect] = splitExpect(s);
    a.click = parseCoords(at, 2, "--use-click");
    a.expect = expect;
    return a;
}

UseAction parseUseKey(const std::string &s)
{
    UseAction a;
    a.text = "key " + s;
    auto [name, expect] = splitExpect(s);
    a.expect = expect;
    static const std::pair<const char *, unsigned> prefixes[] = {
        {"ctrl+", ControlMask}, {"shift+", ShiftMask}, {"alt+", Mod1Mask}};
    // Strips one prefix at a time until a pass finds none, so modifiers may come in any order:
    // "shift+ctrl+Tab" leaves "Tab" with both masks set. A prefix with nothing after it is not
    // stripped, and the keysym lookup below then has to judge the whole text.
    for (bool more = true; more;) {
        more = false;
        for (const auto &[prefix, mask] : prefixes)
            if (name.size() > std::strlen(prefix) && name.rfind(prefix, 0) == 0) {
                a.modifiers |= mask;
                name = name.substr(std::strlen(prefix));
                more = true;
            }
    }
    // This only proves that the name is a known keysym. Whether the display has a key for it is
    // asked later, through Probe::hasKey, once there is a connection.
    a.key = XStringToKeysym(name.c_str());
    if (a.key == NoSymbol)
        usage(("no such key in --use-key: " + s).c_str());
    return a;
}

// ------------------------------------------------------------------ X errors

int g_lastError = 0;

// Replaces Xlib's default handler, which ends the process. The windows looked at here belong to
// other clients and can vanish between two requests, so a BadWindow is an ordinary outcome that
// the calling method turns into a false or empty result.
int recordError(Display *, XErrorEvent *e)
{
    g_lastError = e->error_code;
    return 0;
}

// ------------------------------------------------------------------- /proc

struct ProcStatus {
    // The value -1 stays in place when a line is missing or the process is gone, which keeps it
    // apart from a real reading.
    long rssKb = -1, hwmKb = -1;
    int threads = -1;
};

// Matches each label at the start of its line and converts what follows. atol skips the blanks and
// stops at the unit, so "VmRSS:    5124 kB" gives 5124. VmRSS is the memory resident now, VmHWM
// its peak so far.
ProcStatus readStatus(pid_t pid)
{
    ProcStatus st;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            st.rssKb = std::atol(line.c_str() + 6);
        else if (line.rfind("VmHWM:", 0) == 0)
            st.hwmKb = std::atol(line.c_str() + 6);
        else if (line.rfind("Threads:", 0) == 0)
            st.threads = std::atoi(line.c_str() + 8);
    }
    return st;
}

// utime + stime of the whole process, in clock ticks.
long long readTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses may itself hold spaces or parentheses, so counting fields
    // from the start would go wrong. The last closing parenthesis is the reliable anchor: in "42
    // (a b) S 1" the text from two characters past it begins with the state.
    const auto close = all.rfind(')');
    // An unreadable file yields empty text and so ends here with -1.
    if (close == std::string::npos)
        return -1;
    std::stringstream rest(all.substr(close + 2));
    std::string field;
    // After the command: state is field 3; utime and stime are 14 and 15.
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::atoll(field.c_str());
        if (i == 15)
            stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

// Running totals since each thread began. A single reading says little; callers subtract an
// earlier one.
struct TaskCounts {
    long long voluntary = 0, involuntary = 0, cpuNs = 0;
};

// Per thread, since the context switch counters in /proc are kept per task.
std::map<int, TaskCounts> readTasks(pid_t pid)
{
    // Keyed by thread id so that two readings can be matched thread by thread. A process that has
    // gone gives an empty map.
    std::map<int, TaskCounts> out;
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(base.c_str());
    if (!dir)
        return out;
    while (dirent *d = readdir(dir)) {
        // Leaves out "." and "..", the entries here that are not thread ids.
        if (d->d_name[0] < '0' || d->d_name[0] > '9')
            continue;
        const int tid = std::atoi(d->d_name);
        TaskCounts c;
        std::ifstream st(base + "/" + d->d_name + "/status");
        std::string line;
        // The offsets 24 and 27 are the lengths of the two labels. Matching at position 0 matters,
        // because the second label contains the first.
        while (std::getline(st, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                c.voluntary = std::atoll(line.c_str() + 24);
            else if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                c.involuntary = std::atoll(line.c_str() + 27);
        }
        // The first number in schedstat is the time spent on the CPU in nanoseconds, much finer
        // than the clock ticks of readTicks. If the file cannot be read, the count stays at 0.
        std::ifstream sched(base + "/" + d->d_name + "/schedstat");
        sched >> c.cpuNs;
        out[tid] = c;
    }
    closedir(dir);
    return out;
}

// ------------------------------------------------------------------- output

struct Json {
    std::string text = "{";
    bool first = true;
    // Writes the separating comma and the name, and must be followed by exactly one value. Names
    // are not escaped, so they have to be plain words; nor are repeated names detected.
    void key(const char *k)
    {
        if (!first)
            text += ',';
        first = false;
        text += '"';
        text += k;
        text += "\":";
    }
    void num(const char *k, long long v)
    {
        key(k);
        text += std::to_string(v);
    }
    void str(const char *k, const std::string &v)
    {
        key(k);
        text += '"';
        for (char ch : v) {
            if (ch == '"' || ch == '\\') {
                text += '\\';
                text += ch;
            } else if (static_cast<unsigned char>(ch) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", ch);
                text += buf;
            } else {
                text += ch;
            }
        }
        text += '"';
    }
    void list(const char *k, const std::vector<long long> &v)
    {
        key(k);
        text += '[';
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i)
                text += ',';
            text += std::to_string(v[i]);
        }
        text += ']';
    }
    // Returns a closed copy and leaves the stored text open, so it does not stop further members
    // from being added.
    std::string done() { return text + "}"; }
};

// --------------------------------------------------------------- the probe

struct Options {
    // Stands for H at start-up, in the mixed use and for the idle click, and is the height the
    // first step starts from. It is not read from the window, so it has to agree with what the
    // program opens.
    int height = 214;
    std::vector<RectTemplate> shape;
    std::vector<PixelCheck> pixels;
    int timeoutMs = 10000;
    int settleMs = 300;
    int idleMs = 0;
    std::optional<std::vector<Coord>> idleClick;  // clicked once before the idle window
    std::vector<UseAction> use;                   // the mixed use, before the idle window
    std::string useSnaps;                         // where to write the screen after each action
    int steps = 0;
    std::optional<std::vector<Coord>> click;
    // If a click point is given too, each step sends the click and not the key; the flag then only
    // adds the focus call before the sweep.
    bool key = false;
    std::vector<PixelCheck> stepPixels;
    std::optional<std::vector<Coord>> stepLabel;
    int stepTimeoutMs = 2000;
    int stepGapMs = 1;
    int nudgeUs = 250;
    std::string log = "/dev/null";
    std::string snap;
    std::vector<std::string> command;
};

class Probe
{
public:
    // Does no more than intern atoms and ask which extensions exist; nothing is selected or
    // watched yet. Missing extensions are only noted, and runProgram decides which of them it
    // cannot do without.
    explicit Probe(Display *dpy) : m_dpy(dpy), m_root(DefaultRootWindow(dpy))
    {
        m_netWmPid = XInternAtom(dpy, "_NET_WM_PID", False);
        m_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
        m_deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
        int err = 0;
        m_hasShape = XShapeQueryExtension(dpy, &m_shapeEvent, &err);
        m_hasDamage = XDamageQueryExtension(dpy, &m_damageEvent, &err);
        int major = 0, minor = 0;
        m_hasTest = XTestQueryExtension(dpy, &m_testEvent, &err, &major, &minor);
    }

    bool hasShape() const { return m_hasShape; }
    bool hasTest() const { return m_hasTest; }
    bool hasDamage() const { return m_hasDamage; }
    Window target() const { return m_target; }

    // Asks for news of the root's direct children, which is how new top-level windows become
    // known. It must reach the server before the child starts, or the CreateNotify of a quick
    // program would be missed.
    void watchRoot() { XSelectInput(m_dpy, m_root, SubstructureNotifyMask); }

    // Waits until ready() holds. ready() is evaluated after every batch of
    // events, and every fallbackMs without one in case an event was missed.
    // On success *when is the time just before the check that passed, and the
    // check only counts if no event came in while it ran: every change that
    // matters (map, shape, drawing) sends one, so a quiet check means the
    // state it saw was already there when it began. The check's own round
    // trips are thus not counted, and nothing that happened during them is
    // dated too early.
    //
    // While it waits it sends the server a NoOp every nudge interval. Xvfb
    // with openbox on it and no other client talking can leave the window
    // manager's part of a change unserved until some client sends anything at
    // all; on a desktop something always does. Without the nudge a few per
    // cent of changes would wait for the probe's next fallback check.
    template <class Ready, class Abort>
    bool waitFor(Clock::time_point deadline, Ready &&ready, Abort &&abort, Clock::time_point *when,
                 int fallbackMs = 20)
    {
        // Starts out dirty so that the check runs at least once, even when the deadline has passed
        // or the awaited state is there already.
        bool dirty = true;
        auto lastCheck = Clock::now();
        for (;;) {
            // Every event marks the state dirty, including those handle() does nothing with, such
            // as shape, damage and configure events. They serve purely as wake-ups for the check.
            while (XPending(m_dpy)) {
                XEvent ev;
                XNextEvent(m_dpy, &ev);
                handle(ev);
                dirty = true;
            }
            const auto now = Clock::now();
            if (now - lastCheck >= std::chrono::milliseconds(fallbackMs)) {
                if (m_debug && !dirty)
                    std::fprintf(stderr, "probe: nothing for %d ms\n", fallbackMs);
                dirty = true;
            }
            if (dirty) {
                // Taken before the check because the check may need several round trips. If it
                // starts at 10.0 ms and needs 0.4 ms to pass, the time reported is 10.0 ms.
                const auto stamp = Clock::now();
                lastCheck = stamp;
                const bool ok = ready();
                if (m_debug)
                    std::fprintf(stderr, "probe: check %s in %lld us, %d queued\n", ok ? "passed" : "failed", microsBetween(stamp, Clock::now()), XQLength(m_dpy));
                // Replies read during the check may have brought events along. The result is then
                // dropped, even a pass, and the loop handles those events and checks again with a
                // new stamp.
                if (XQLength(m_dpy) > 0)
                    continue;
                if (ok) {
                    *when = stamp;
                    return true;
                }
                dirty = false;
            }
            // Abort and deadline are looked at only after a check has failed or was not due, so a
            // state reached just in time still counts as success.
            if (abort())
                return false;
            if (Clock::now() >= deadline)
                return false;
            // Sleeps until the fallback check is due or the next nudge, whichever comes first.
            // With 20000 us to go and a nudge of 250 us it sleeps 250 us; with 100 us to go it
            // sleeps those 100 us and no nudge follows.
            const auto untilCheck = lastCheck + std::chrono::milliseconds(fallbackMs) - Clock::now();
            long long waitUs = std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::microseconds>(untilCheck).count());
            const bool nudge = m_nudgeUs > 0 && m_nudgeUs < waitUs;
            if (nudge)
                waitUs = m_nudgeUs;
            XFlush(m_dpy);
            pollfd pfd{ConnectionNumber(m_dpy), POLLIN, 0};
            const timespec ts{static_cast<time_t>(waitUs / 1000000), static_cast<long>(waitUs % 1000000) * 1000};
            // Only a sleep that ran its full time sends the NoOp. If the connection became
            // readable there is news to handle, and the loop goes straight back to it.
            if (ppoll(&pfd, 1, &ts, nullptr) == 0 && nudge) {
                XNoOp(m_dpy);
                XFlush(m_dpy);
            }
        }
    }

    // Microseconds between nudges; 0 turns them off and leaves the events and the fallback check.
    void setNudge(int us) { m_nudgeUs = us; }

    // Start-up: follow every new top-level until one of the child's is
    // mapped.
    void handle(const XEvent &ev)
    {
        if (m_debug)
            std::fprintf(stderr, "probe: event %d window 0x%lx\n", ev.type, ev.xany.window);
        if (ev.type == CreateNotify && ev.xcreatewindow.parent == m_root && !m_target)
            track(ev.xcreatewindow.window);
        else if (ev.type == PropertyNotify && ev.xproperty.atom == m_netWmPid && !m_target)
            recheck(ev.xproperty.window);
        else if (ev.type == MapNotify && !m_target)
            recheck(ev.xmap.window);
        else if (ev.type == MapNotify && ev.xmap.window == m_target && !m_mappedSeen) {
            m_mappedSeen = true;
            m_mappedAt = Clock::now();
        }
    }

    void setChild(pid_t pid) { m_child = pid; }

    // Compares the window's _NET_WM_PID with the child's process id. A window without the
    // property, or one that has vanished, is not the child's. The program must therefore set the
    // property from the process that was spawned, not from a process it starts in turn.
    bool windowOfChild(Window w)
    {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char *data = nullptr;
        g_lastError = 0;
        const int rc = XGetWindowProperty(m_dpy, w, m_netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &n,
                                          &after, &data);
        bool ours = false;
        // Xlib hands back format 32 properties as an array of longs, even where a long has 64
        // bits, so the value must be read as unsigned long and not as a 32-bit integer.
        if (rc == Success && !g_lastError && data && format == 32 && n == 1)
            ours = static_cast<pid_t>(*reinterpret_cast<unsigned long *>(data)) == m_child;
        if (data)
            XFree(data);
        return ours;
    }

    // Begins to listen to a new top-level window before looking at it. In the other order, a
    // process id or a mapping that came between the look and the selection would go unnoticed.
    void track(Window w)
    {
        g_lastError = 0;
        XSelectInput(m_dpy, w, PropertyChangeMask | StructureNotifyMask);
        // XSelectInput has no reply, so the round trip is needed to learn whether the window still
        // exists. If it does not, it is not remembered.
        XSync(m_dpy, False);
        if (g_lastError)
            return;
        m_seen.push_back(w);
        recheck(w);
    }

    // Runs after creation, after a change of the process id property and after mapping, because a
    // program may do these in any order. The window becomes the target only when it is known, the
    // child's and mapped all at once.
    void recheck(Window w)
    {
        if (std::find(m_seen.begin(), m_seen.end(), w) == m_seen.end() || !windowOfChild(w))
            return;
        XWindowAttributes wa{};
        g_lastError = 0;
        const bool known = XGetWindowAttributes(m_dpy, w, &wa) && !g_lastError;
        if (m_debug)
            std::fprintf(stderr, "probe: 0x%lx is the program's, map state %d\n", w, known ? wa.map_state : -1);
        // Mapped but not viewable is good enough here, as when the window manager's frame around
        // the window is not mapped yet. viewable() makes the stricter test later.
        if (!known || wa.map_state == IsUnmapped)
            return;
        // Mapped and the child's: this is the window to watch.
        m_target = w;
        m_visual = wa.visual;
        m_mappedSeen = true;
        m_mappedAt = Clock::now();
        // From here on, changes of shape and drawing wake waitFor. Without the Damage extension a
        // repaint can go unannounced and is then found by the fallback check.
        if (m_hasShape)
            XShapeSelectInput(m_dpy, w, ShapeNotifyMask);
        // Raw rectangles are reported for each drawing operation. The other report levels stay
        // silent about an area already damaged until the damage is subtracted, which this code
        // does not do.
        if (m_hasDamage)
            m_damage = XDamageCreate(m_dpy, w, XDamageReportRawRectangles);
        // A new selection replaces this client's earlier one on the window, so the bits set in
        // track() have to be repeated along with the added one.
        XSelectInput(m_dpy, w, PropertyChangeMask | StructureNotifyMask | ExposureMask);
    }

    Clock::time_point mappedAt() const { return m_mappedAt; }

    // Viewable means that the window and all its ancestors are mapped, the window manager's frame
    // included. Reading pixels from the window depends on it.
    bool viewable()
    {
        XWindowAttributes wa{};
        g_lastError = 0;
        return XGetWindowAttributes(m_dpy, m_target, &wa) && !g_lastError && wa.map_state == IsViewable;
    }

    // The bounding shape, as the server holds it.
    std::vector<XRectangle> shapeRects()
    {
        std::vector<XRectangle> out;
        int count = 0, ordering = 0;
        g_lastError = 0;
        XRectangle *r = XShapeGetRectangles(m_dpy, m_target, ShapeBounding, &count, &ordering);
        if (r && !g_lastError)
            out.assign(r, r + count);
        if (r)
            XFree(r);
        return out;
    }

    // Compares the area covered and not the lists, since a server may cut the same area into other
    // rectangles. 0,0,100,20 with 0,20,100,30 equals the single 0,0,100,50.
    static bool sameRegion(const std::vector<XRectangle> &have, const std::vector<RectTemplate> &want, int height)
    {
        Region a = XCreateRegion();
        Region b = XCreateRegion();
        for (XRectangle r : have)
            XUnionRectWithRegion(&r, a, a);
        for (const auto &t : want) {
            const int w = t.w.at(height), h = t.h.at(height);
            // A size such as H-40 turns negative at small heights and would wrap to a huge number
            // in the unsigned fields below. Such a rectangle counts as empty.
            if (w <= 0 || h <= 0)
                continue;
            XRectangle r{static_cast<short>(t.x.at(height)), static_cast<short>(t.y.at(height)),
                         static_cast<unsigned short>(w), static_cast<unsigned short>(h)};
            XUnionRectWithRegion(&r, b, b);
        }
        const bool same = XEqualRegion(a, b);
        XDestroyRegion(a);
        XDestroyRegion(b);
        return same;
    }

    // Without a template any shape passes, and the server is not asked.
    bool shapeIs(const std::vector<RectTemplate> &want, int height)
    {
        if (want.empty())
            return true;
        return sameRegion(shapeRects(), want, height);
    }

    // Reads a block of the window as packed 0xRRGGBB values; empty when the
    // server refuses (not viewable, outside the window).
    std::vector<unsigned> grab(int x, int y, int w, int h) { return grabFrom(m_target, m_visual, x, y, w, h); }

    // The same from the screen: whatever shows there, the program's popups too.
    std::vector<unsigned> grabScreen(int x, int y, int w, int h)
    {
        return grabFrom(m_root, DefaultVisual(m_dpy, DefaultScreen(m_dpy)), x, y, w, h);
    }

    // Checks in the order given and stops at the first mismatch, one round trip a pixel. The match
    // must be exact: 255,128,0 is wanted as 0xff8000. A pixel that cannot be read is a mismatch,
    // and last, if given, is only written then.
    bool pixelsAre(const std::vector<PixelCheck> &checks, int height, std::string *last = nullptr)
    {
        for (const auto &c : checks) {
            const auto px = grab(c.x.at(height), c.y.at(height), 1, 1);
            const unsigned want = (unsigned(c.r) << 16) | (unsigned(c.g) << 8) | unsigned(c.b);
            if (px.empty() || px[0] != want) {
                if (last) {
                    char buf[96];
                    if (px.empty())
                        std::snprintf(buf, sizeof buf, "pixel (%d,%d) unreadable", c.x.at(height), c.y.at(height));
                    else
                        std::snprintf(buf, sizeof buf, "pixel (%d,%d) is %u,%u,%u", c.x.at(height), c.y.at(height),
                                      px[0] >> 16, (px[0] >> 8) & 255, px[0] & 255);
                    *last = buf;
                }
                return false;
            }
        }
        return true;
    }

    // Used for messages and, in the mixed use, to compare the shape before and after an action as
    // text.
    std::string describeShape()
    {
        std::string s;
        for (const auto &r : shapeRects()) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%s%d,%d,%u,%u", s.empty() ? "" : " ", r.x, r.y, r.width, r.height);
            s += buf;
        }
        return s.empty() ? "none" : s;
    }

    // The window's top left corner in screen coordinates. The window manager may have put the
    // window inside a frame, so its own x and y would be relative to that frame; translating to
    // the root avoids this.
    bool origin(int *x, int *y)
    {
        Window child = None;
        g_lastError = 0;
        return XTranslateCoordinates(m_dpy, m_target, m_root, 0, 0, x, y, &child) && !g_lastError;
    }

    // Key events go to the window that has the focus, so the key-driven steps claim it first. The
    // round trip makes sure the server has carried out the request before a key is sent.
    void focus()
    {
        XSetInputFocus(m_dpy, m_target, RevertToParent, CurrentTime);
        XSync(m_dpy, False);
    }

    // Takes screen coordinates, so callers add origin() to a window coordinate. The -1 means the
    // screen the pointer is on.
    void movePointer(int x, int y)
    {
        XTestFakeMotionEvent(m_dpy, -1, x, y, CurrentTime);
        XSync(m_dpy, False);
    }

    // The last argument of these calls is a delay in milliseconds, and CurrentTime is 0, so press
    // and release follow at once. Only a flush comes after, because a round trip here would add to
    // the time being measured.
    void click()
    {
        XTestFakeButtonEvent(m_dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_dpy, 1, False, CurrentTime);
        XFlush(m_dpy);
    }

    // A key tap, with its modifiers held down around it.
    void pressKey(KeySym key = XK_space, unsigned modifiers = 0)
    {
        static const std::pair<unsigned, KeySym> held[] = {
            {ControlMask, XK_Control_L}, {ShiftMask, XK_Shift_L}, {Mod1Mask, XK_Alt_L}};
        // The modifiers go down first and come up last. One left down would alter every later key
        // and click on the display.
        for (const auto &[mask, sym] : held)
            if (modifiers & mask)
                XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, sym), True, CurrentTime);
        // A keysym maps to a physical key without its shift state, so a capital letter needs
        // shift+ in the option as well.
        const KeyCode code = XKeysymToKeycode(m_dpy, key);
        XTestFakeKeyEvent(m_dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(m_dpy, code, False, CurrentTime);
        for (const auto &[mask, sym] : held)
            if (modifiers & mask)
                XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, sym), False, CurrentTime);
        XFlush(m_dpy);
    }

    // Zero means that no key on this display produces the symbol. pressKey does not test for it,
    // so the keys of the mixed use are checked before the program starts.
    bool hasKey(KeySym key) { return XKeysymToKeycode(m_dpy, key) != 0; }

    // Leaves both outputs untouched when the window cannot be read. The size is that of the window
    // itself, without the window manager's frame.
    bool size(int *w, int *h)
    {
        XWindowAttributes wa{};
        g_lastError = 0;
        if (!XGetWindowAttributes(m_dpy, m_target, &wa) || g_lastError)
            return false;
        *w = wa.width;
        *h = wa.height;
        return true;
    }

    // The child's viewable windows other than the one watched: its popups
    // (the open list of a drop-down) among the top-levels, and its other
    // managed windows (an error box) one level down, in the window manager's
    // frames.
    std::vector<Window> otherWindows()
    {
        std::vector<Window> out;
        // Takes itself as a parameter because a lambda cannot call itself by name. Depth 1 covers
        // the root's children and their children. A window found to be the child's is listed and
        // not searched further, so it counts once.
        auto look = [&](Window w, int depth, auto &&self) -> void {
            Window root = None, parent = None, *children = nullptr;
            unsigned n = 0;
            g_lastError = 0;
            if (!XQueryTree(m_dpy, w, &root, &parent, &children, &n) || g_lastError)
                return;
            for (unsigned i = 0; i < n; ++i) {
                const Window c = children[i];
                XWindowAttributes wa{};
                // A window may vanish between the tree query and this request. It is skipped and
                // the rest are still looked at.
                g_lastError = 0;
                if (!XGetWindowAttributes(m_dpy, c, &wa) || g_lastError || wa.map_state != IsViewable)
                    continue;
                if (c != m_target && windowOfChild(c))
                    out.push_back(c);
                else if (depth > 0)
                    self(c, depth - 1, self);
            }
            if (children)
                XFree(children);
        };
        look(m_root, 1, look);
        return out;
    }

    // Sends the WM_DELETE_WINDOW message that a window manager sends for its close button. With an
    // empty event mask it goes to the client that created the window. Nothing here waits for the
    // program to act on it; endChild does that.
    void askToClose()
    {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = m_target;
        ev.xclient.message_type = m_protocols;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(m_deleteWindow);
        ev.xclient.data.l[1] = CurrentTime;
        g_lastError = 0;
        XSendEvent(m_dpy, m_target, False, NoEventMask, &ev);
        XSync(m_dpy, False);
    }

    bool writeSnap(const std::string &path)
    {
        int w = 0, h = 0;
        return size(&w, &h) && writePpm(path, w, h, grab(0, 0, w, h));
    }

    // The screen around the window, so that a popup beside it shows too.
    bool writeScreenSnap(const std::string &path, int margin)
    {
        int ox = 0, oy = 0, w = 0, h = 0;
        if (!origin(&ox, &oy) || !size(&w, &h))
            return false;
        // Cuts the area down to the screen, because the server refuses an image that reaches
        // beyond it. A window 300 wide at x 50 with a margin of 160 gives x from 0 to 510 on a
        // screen 1280 wide.
        const int sw = DisplayWidth(m_dpy, DefaultScreen(m_dpy)), sh = DisplayHeight(m_dpy, DefaultScreen(m_dpy));
        const int x0 = std::max(0, ox - margin), y0 = std::max(0, oy - margin);
        const int x1 = std::min(sw, ox + w + margin), y1 = std::min(sh, oy + h + margin);
        return writePpm(path, x1 - x0, y1 - y0, grabScreen(x0, y0, x1 - x0, y1 - y0));
    }

    static bool writePpm(const std::string &path, int w, int h, const std::vector<unsigned> &px)
    {
        // An empty or short block means the grab failed, so no file is created. The product is
        // taken in size_t to keep it from overflowing an int.
        if (px.empty() || px.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
            return false;
        std::FILE *f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        std::fprintf(f, "P6\n%d %d\n255\n", w, h);
        for (unsigned v : px) {
            const unsigned char rgb[3] = {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                                          static_cast<unsigned char>(v)};
            std::fwrite(rgb, 1, 3, f);
        }
        // Output is buffered, so a full disk may show only when the file is closed; the result of
        // the close is therefore part of the answer.
        return std::fclose(f) == 0;
    }

private:
    std::vector<unsigned> grabFrom(Drawable d, Visual *visual, int x, int y, int w, int h)
    {
        std::vector<unsigned> out;
        if (w <= 0 || h <= 0)
            return out;
        // Results are in row order, left to right from the top. The server refuses an area that is
        // not wholly inside, and the caller sees an empty vector and no partial image.
        g_lastError = 0;
        XImage *img = XGetImage(m_dpy, d, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                                ZPixmap);
        if (!img || g_lastError) {
            if (img)
                XDestroyImage(img);
            return out;
        }
        out.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                out.push_back(toRgb(visual, XGetPixel(img, i, j)));
        XDestroyImage(img);
        return out;
    }

    static unsigned channel(unsigned long pixel, unsigned long mask)
    {
        // A mask without bits would keep the search for its lowest set bit below from ending.
        if (!mask)
            return 0;
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        // The shifted mask is also the channel's largest value, which scales any depth to 0 to
        // 255. With mask 0xf800 the shift is 11 and the largest value 31, so 31 becomes 255 and 16
        // becomes 131. Channels of 8 bits come out unchanged.
        const unsigned long bits = mask >> shift;
        const unsigned long value = (pixel & mask) >> shift;
        return static_cast<unsigned>(value * 255 / bits);
    }

    static unsigned toRgb(const Visual *visual, unsigned long p)
    {
        // Without a visual there are no masks to go by, so the low 24 bits are taken as they
        // stand.
        if (!visual)
            return static_cast<unsigned>(p & 0xffffff);
        return (channel(p, visual->red_mask) << 16) | (channel(p, visual->green_mask) << 8) |
               channel(p, visual->blue_mask);
    }

    Display *m_dpy;
    Window m_root;
    Atom m_netWmPid, m_protocols, m_deleteWindow;
    bool m_hasShape = false, m_hasDamage = false, m_hasTest = false;
    int m_shapeEvent = 0, m_damageEvent = 0, m_testEvent = 0;
    pid_t m_child = 0;
    // Windows whose events were selected in track(). recheck() ignores others, since the root also
    // reports windows that were there before the probe began to watch.
    std::vector<Window> m_seen;
    Window m_target = None;
    // The target's own visual, which may differ from the screen's default; its masks say how to
    // read the pixels.
    Visual *m_visual = nullptr;
    Damage m_damage = 0;
    bool m_mappedSeen = false;
    Clock::time_point m_mappedAt;
    // Read once when the probe is made. Writing the messages takes time, so measured values are
    // affected while it is on.
    const bool m_debug = std::getenv("BENCH_PROBE_DEBUG") != nullptr;
    int m_nudgeUs = 250;
};

// Does not block. Reaps the child when it has ended, so the status can be had only once and the
// caller must keep it. ECHILD means there is no such child to wait for any more, which also counts
// as gone.
bool childGone(pid_t pid, int *status)
{
    const pid_t r = waitpid(pid, status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
}

std::string describeExit(int status)
{
    if (WIFEXITED(status))
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("killed by signal ") + strsignal(WTERMSIG(status));
    return "ended";
}

// Closes the child politely, then less so. Returns how it went.
std::string endChild(Probe *probe, pid_t pid, bool exited, int status)
{
    if (exited)
        return describeExit(status);
    if (probe && probe->target())
        probe->askToClose();
    // Tests every 5 ms and stores the exit status through the captured parameter, which
    // describeExit reads afterwards.
    const auto wait = [&](int ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until) {
            if (childGone(pid, &status))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    if (wait(3000))
        return "closed: " + describeExit(status);
    kill(pid, SIGTERM);
    if (wait(2000))
        return "did not close, terminated";
    kill(pid, SIGKILL);
    // Blocks without a limit, which is acceptable because a process cannot catch or ignore
    // SIGKILL.
    waitpid(pid, &status, 0);
    return "did not close, killed";
}

// Whether the window manager manages new windows yet: a manager that has only
// just announced itself may still be setting up and can drop a map request
// made meanwhile, so a throw-away window is mapped and must come back
// reparented.
bool wmManages(Display *dpy, int waitMs)
{
    const Window root = DefaultRootWindow(dpy);
    XSetWindowAttributes attrs{};
    // The reparenting is reported to the window itself, so its structure events are selected as it
    // is created, before any manager can touch it.
    attrs.event_mask = StructureNotifyMask;
    const Window canary = XCreateWindow(dpy, root, 0, 0, 8, 8, 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWEventMask, &attrs);
    XMapWindow(dpy, canary);
    XFlush(dpy);
    bool managed = false;
    const auto until = Clock::now() + std::chrono::milliseconds(waitMs);
    while (!managed && Clock::now() < until) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            // A parent other than the root shows that a manager has put the window in a frame. A
            // manager that does not reparent windows counts as not ready by this test.
            if (ev.type == ReparentNotify && ev.xreparent.window == canary && ev.xreparent.parent != root)
                managed = true;
        }
        // The sleep ends on any event and after 10 ms at the latest, so the deadline is looked at
        // even if nothing arrives.
        pollfd pfd{ConnectionNumber(dpy), POLLIN, 0};
        if (!managed)
            poll(&pfd, 1, 10);
    }
    XDestroyWindow(dpy, canary);
    XSync(dpy, False);
    return managed;
}

int runWmReady(int argc, char **argv)
{
    int timeoutMs = 10000;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--timeout-ms") && i + 1 < argc)
            timeoutMs = std::atoi(argv[++i]);
        else
            usage("unknown option for wm-ready");
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Each round opens a fresh connection, so the command can be started before the X server is
    // up. The deadline is tested between rounds only, and a round may take some 500 ms more in
    // wmManages.
    while (Clock::now() < deadline) {
        if (Display *dpy = XOpenDisplay(nullptr)) {
            // Needed before the window check: the property may name a window that is gone, and the
            // error from that must not end the process.
            XSetErrorHandler(recordError);
            const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
            Atom type = None;
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char *data = nullptr;
            bool announced = false;
            if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format, &n,
                                   &after, &data) == Success &&
                data && n == 1) {
                const Window w = static_cast<Window>(*reinterpret_cast<unsigned long *>(data));
                XWindowAttributes wa;
                // The property can outlive the manager that set it, so the window it names has to
                // answer as well before the trial window is tried.
                g_lastError = 0;
                announced = XGetWindowAttributes(dpy, w, &wa) && !g_lastError;
            }
            if (data)
                XFree(data);
            const bool ready = announced && wmManages(dpy, 500);
            XCloseDisplay(dpy);
            if (ready)
                return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "bench_probe: no window manager took charge in %d ms\n", timeoutMs);
    return 1;
}

Options parseRun(int argc, char **argv)
{
    Options o;
    int i = 0;
    // Moves the shared index on to the value, so the loop's own increment then lands on the next
    // option. A value is taken as it is, even if it looks like an option.
    auto value = [&](const char *name) -> std::string {
        if (i + 1 >= argc)
            usage((std::string(name) + " needs a value").c_str());
        return argv[++i];
    };
    // Accepts whole numbers from 0 to 10000000, so the narrowing to int and the conversions to
    // durations stay in range.
    auto number = [&](const char *name) {
        const std::string v = value(name);
        char *end = nullptr;
        const long n = std::strtol(v.c_str(), &end, 10);
        if (*end || n < 0 || n > 10000000)
            usage((std::string("bad value for ") + name).c_str());
        return static_cast<int>(n);
    };
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        // Everything after the two dashes belongs to the program, including words that look like
        // the probe's own options.
        if (a == "--") {
            for (++i; i < argc; ++i)
                o.command.push_back(argv[i]);
            break;
        }
        if (a == "--height")
            o.height = number("--height");
        else if (a == "--shape")
            o.shape = parseShape(value("--shape"));
        else if (a == "--pixel")
            o.pixels.push_back(parsePixel(value("--pixel")));
        else if (a == "--timeout-ms")
            o.timeoutMs = number("--timeout-ms");
        else if (a == "--settle-ms")
            o.settleMs = number("--settle-ms");
        else if (a == "--idle-ms")
            o.idleMs = number("--idle-ms");
        else if (a == "--idle-click")
            o.idleClick = parseCoords(value("--idle-click"), 2, "--idle-click");
        else if (a == "--use-click")
            o.use.push_back(parseUseClick(value("--use-click")));
        else if (a == "--use-key")
            o.use.push_back(parseUseKey(value("--use-key")));
        else if (a == "--use-snaps")
            o.useSnaps = value("--use-snaps");
        else if (a == "--steps")
            o.steps = number("--steps");
        else if (a == "--click")
            o.click = parseCoords(value("--click"), 2, "--click");
        else if (a == "--key")
            o.key = true;
        else if (a == "--step-pixel")
            o.stepPixels.push_back(parsePixel(value("--step-pixel")));
        else if (a == "--step-label")
            o.stepLabel = parseCoords(value("--step-label"), 4, "--step-label");
        else if (a == "--step-timeout-ms")
            o.stepTimeoutMs = number("--step-timeout-ms");
        else if (a == "--step-gap-ms")
            o.stepGapMs = number("--step-gap-ms");
        else if (a == "--nudge-us")
            o.nudgeUs = number("--nudge-us");
        else if (a == "--log")
            o.log = value("--log");
        else if (a == "--snap")
            o.snap = value("--snap");
        else
            usage(("unknown option " + a).c_str());
    }
    if (o.command.empty())
        usage("no program given after --");
    // These checks come after the loop because options may be given in any order. Without
    // something to wait for, a step would pass at once and its time would mean nothing.
    if (o.steps && !o.click && !o.key)
        usage("--steps needs --click or --key");
    if (o.steps && o.shape.empty() && o.stepPixels.empty() && !o.stepLabel)
        usage("--steps needs something to wait for: --shape, --step-pixel or --step-label");
    if (o.steps && !o.use.empty())
        usage("--steps starts from the window as it opens: not after --use-click or --use-key");
    return o;
}

// The mixed use: each action in turn, from the window's place as it is then
// (a nudge moves it), each waited out: its expected effect seen, then the
// settling time. Afterwards no other window of the program may show: a list
// left open or an error box means an action went astray. Returns what went
// wrong, or nothing.
template <class Gone>
std::string driveUse(Probe &probe, const Options &o, Gone &&gone, Json &out)
{
    using E = UseAction::Expect;
    struct Place {
        int x = 0, y = 0, w = 0, h = 0;
    };
    auto place = [&](Place *p) { return probe.origin(&p->x, &p->y) && probe.size(&p->w, &p->h); };
    // With a deadline of now and a check that fails, waitFor handles what is queued, runs one pass
    // and returns. Events left from an earlier action then do not mix with those of the next.
    auto drain = [&] {
        Clock::time_point dummy;
        probe.waitFor(Clock::now(), [] { return false; }, [] { return false; }, &dummy);
    };
    Place first;
    if (!place(&first))
        return "window lost before the mixed use";
    int done = 0;
    for (const UseAction &a : o.use) {
        const std::string which = "action " + std::to_string(done + 1) + " (" + a.text + ")";
        Place before;
        if (!place(&before))
            return "window lost before " + which;
        if (a.click) {
            // The place is read afresh for each action, but H stays the starting height: with 214,
            // H-10 means 204 below the window's present top edge even after a resize.
            probe.movePointer(before.x + (*a.click)[0].at(o.height), before.y + (*a.click)[1].at(o.height));
            drain();
        }
        // Counted after the pointer has moved and before the click, so a window that the hovering
        // brought up by then is not taken for one the click opened.
        const std::size_t othersBefore = probe.otherWindows().size();
        std::vector<unsigned> imageBefore;
        std::string shapeBefore;
        // The full image is only fetched when it will be compared, since it carries the whole
        // window across the connection.
        if (a.expect == E::Changed) {
            imageBefore = probe.grab(0, 0, before.w, before.h);
            shapeBefore = probe.describeShape();
        }
        if (a.click)
            probe.click();
        else
            probe.pressKey(a.key, a.modifiers);

        auto effect = [&] {
            Place now;
            switch (a.expect) {
            case E::Nothing:
                return true;
            case E::Resized:
                return place(&now) && (now.w != before.w || now.h != before.h);
            case E::Moved:
                return place(&now) && (now.x != before.x || now.y != before.y);
            // Opened asks for more windows than before, so a second popup over a first one counts.
            // Closed asks for none at all and is not met by closing one of two.
            case E::Opened:
                return probe.otherWindows().size() > othersBefore;
            case E::Closed:
                return probe.otherWindows().empty();
            case E::Changed:
                // The shape is compared first because it is much less data. If the window has
                // shrunk, the old area can no longer be read, the grab comes back empty and so
                // differs from the saved image.
                return probe.describeShape() != shapeBefore || probe.grab(0, 0, before.w, before.h) != imageBefore;
            }
            return false;
        };
        static const char *const what[] = {"", "resize the window", "move the window", "open a window",
                                           "close the program's other windows", "change the window"};
        Clock::time_point when;
        // If the program ended, only the action's name is returned, and the caller puts the exit
        // status in front. Otherwise the message names the effect that did not appear.
        if (!probe.waitFor(Clock::now() + std::chrono::milliseconds(o.timeoutMs), effect, gone, &when))
            return gone() ? which : which + " did not " + what[static_cast<int>(a.expect)] + " in " +
                                        std::to_string(o.timeoutMs) + " ms";
        std::this_thread::sleep_for(std::chrono::milliseconds(o.settleMs));
        drain();
        ++done;
        if (!o.useSnaps.empty())
            probe.writeScreenSnap(o.useSnaps + "-" + std::to_string(done) + ".ppm", 160);
    }
    Place last;
    if (!place(&last))
        return "window lost after the mixed use";
    out.num("use_actions", done);
    out.list("use_from", {first.x, first.y, first.w, first.h});
    out.list("use_to", {last.x, last.y, last.w, last.h});
    // The figures are already in the output at this point, so they appear even when this last test
    // fails.
    if (const auto others = probe.otherWindows(); !others.empty())
        return "after the mixed use the program still shows " + std::to_string(others.size()) +
               " other window(s): a list left open or an error box";
    return "";
}

int runProgram(int argc, char **argv)
{
    const Options o = parseRun(argc, argv);
    Json out;

    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        out.str("error", "cannot open display");
        std::puts(out.done().c_str());
        return 2;
    }
    XSetErrorHandler(recordError);
    Probe probe(dpy);
    // XTEST is required only when clicks or keys will be sent; timing the start-up alone works
    // without it. Shape is needed in any case, and Damage is not insisted on.
    const bool drives = (o.steps && (o.click || o.key)) || o.idleClick || !o.use.empty();
    if (!probe.hasShape() || (drives && !probe.hasTest())) {
        out.str("error", "the X server lacks Shape or XTEST");
        std::puts(out.done().c_str());
        return 2;
    }
    for (const auto &a : o.use)
        if (!a.click && !probe.hasKey(a.key)) {
            out.str("error", "no key on this display for " + a.text);
            std::puts(out.done().c_str());
            return 2;
        }
    probe.setNudge(o.nudgeUs);
    // Selection and round trip come before the spawn, so the server already reports new windows
    // when the program makes its first one.
    probe.watchRoot();
    XSync(dpy, False);

    // Start the program. Its output goes to the log, its input is empty.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, o.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Copying descriptor 1 makes both outputs share one open file and one position. The actions
    // run in the order they were added, so the log has to be opened first.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addclose(&actions, ConnectionNumber(dpy));
    std::vector<char *> args;
    for (const auto &a : o.command)
        args.push_back(const_cast<char *>(a.c_str()));
    // The argument array must end in a null pointer. The strings stay owned by the options, which
    // outlive the call.
    args.push_back(nullptr);

    pid_t pid = 0;
    const auto started = Clock::now();
    // Takes the program's path as given, without a search through PATH, and returns the error
    // number itself instead of setting errno.
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        out.str("error", std::string("cannot start ") + args[0] + ": " + std::strerror(spawned));
        std::puts(out.done().c_str());
        return 2;
    }
    // Must come before the first waitFor. Windows created meanwhile wait in the queue and are
    // compared with this id only when their events are handled.
    probe.setChild(pid);
    out.num("pid", pid);

    int status = 0;
    bool exited = false;
    // Remembers the answer, because the child can be reaped only once. Later calls return at once
    // and leave the status as it was.
    auto gone = [&] { return exited || (exited = childGone(pid, &status)); };
    std::string last;
    bool lastShapeOk = false;

    Clock::time_point ready;
    const bool up = probe.waitFor(
        started + std::chrono::milliseconds(o.timeoutMs),
        [&] {
            // The tests run in the order in which each depends on the last: a window, then a
            // viewable one, then its shape, then its pixels. The text in last keeps the latest
            // reason for a failure, for the message if time runs out.
            if (!probe.target())
                return false;
            if (!probe.viewable()) {
                last = "window not viewable";
                return false;
            }
            lastShapeOk = probe.shapeIs(o.shape, o.height);
            if (!lastShapeOk) {
                last = "shape is " + probe.describeShape();
                return false;
            }
            return probe.pixelsAre(o.pixels, o.height, &last);
        },
        gone, &ready);

    // Every exit after the spawn goes through here, so the child is ended, the object printed once
    // and the connection closed. The window must still be open to the probe when endChild asks it
    // to close.
    auto finish = [&](int code) {
        const std::string how = endChild(&probe, pid, gone(), status);
        out.str("end", how);
        std::puts(out.done().c_str());
        XCloseDisplay(dpy);
        return code;
    };

    if (!up) {
        if (gone())
            out.str("error", "program " + describeExit(status) + " before its window was ready");
        else if (!probe.target())
            out.str("error", "no mapped window of the program appeared");
        else
            out.str("error", "window never reached its final state: " + last);
        return finish(2);
    }
    // Both times count from just before the spawn. The mapped time is taken while events are
    // handled, ahead of the check that passes, so it is not later than the start-up time.
    out.num("startup_us", microsBetween(started, ready));
    out.num("mapped_us", microsBetween(started, probe.mappedAt()));
    out.num("window", static_cast<long long>(probe.target()));

    if (!o.snap.empty() && !probe.writeSnap(o.snap))
        out.str("snap_error", "could not write " + o.snap);

    // Gives the program time to finish its start-up work before its memory is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(o.settleMs));
    const ProcStatus first = readStatus(pid);
    out.num("rss_kb", first.rssKb);
    out.num("hwm_kb", first.hwmKb);
    out.num("threads", first.threads);

    if (!o.use.empty()) {
        const std::string failure = driveUse(probe, o, gone, out);
        if (!failure.empty()) {
            out.str("error", gone() ? "program " + describeExit(status) + " in the mixed use: " + failure : failure);
            return finish(2);
        }
    }

    if (o.idleMs > 0) {
        if (o.idleClick) {
            // One click first (into a text field, say), then time to settle.
            int ox = 0, oy = 0;
            if (probe.origin(&ox, &oy)) {
                probe.movePointer(ox + (*o.idleClick)[0].at(o.height), oy + (*o.idleClick)[1].at(o.height));
                probe.click();
            }
            // The click's effect is not checked here; the program simply gets the settling time,
            // so that its reaction falls outside the idle window.
            std::this_thread::sleep_for(std::chrono::milliseconds(o.settleMs));
        }
        // Nothing from us while we wait: no X requests, no events read.
        const long long ticks0 = readTicks(pid);
        const auto tasks0 = readTasks(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(o.idleMs));
        const long long ticks1 = readTicks(pid);
        const auto tasks1 = readTasks(pid);
        long long vol = 0, invol = 0, cpuNs = 0;
        // A thread that began during the window has no earlier reading and counts from zero. One
        // that ended is missing from the second reading, so its share is not in the sums;
        // idle_threads_ended tells how many there were.
        for (const auto &[tid, after] : tasks1) {
            const auto before = tasks0.find(tid);
            const TaskCounts zero;
            const TaskCounts &b = before == tasks0.end() ? zero : before->second;
            vol += after.voluntary - b.voluntary;
            invol += after.involuntary - b.involuntary;
            cpuNs += after.cpuNs - b.cpuNs;
        }
        long long vanished = 0;
        for (const auto &[tid, before] : tasks0)
            vanished += tasks1.count(tid) ? 0 : 1;
        out.num("idle_ms", o.idleMs);
        // This counts clock ticks of the whole process, whereas idle_cpu_us adds up the
        // nanoseconds of the threads still alive.
        out.num("idle_ticks", ticks1 - ticks0);
        out.num("idle_cpu_us", cpuNs / 1000);
        out.num("idle_wakeups", vol + invol);
        out.num("idle_voluntary", vol);
        out.num("idle_involuntary", invol);
        out.num("idle_threads", static_cast<long long>(tasks1.size()));
        out.num("idle_threads_ended", vanished);
    }

    if (o.steps > 0) {
        std::vector<long long> steps;
        steps.reserve(static_cast<std::size_t>(o.steps));
        int height = o.height;
        if (o.key)
            probe.focus();
        if (o.click) {
            // Bring the pointer over the click point first and let the program
            // settle its hover state, so the first step is timed like the rest.
            int ox = 0, oy = 0;
            if (probe.origin(&ox, &oy))
                probe.movePointer(ox + (*o.click)[0].at(height), oy + (*o.click)[1].at(height));
        }
        if (o.key || o.click)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The program's own CPU time over the sweep, every thread's: what of a
        // step's time is the program's work rather than the server's and the
        // window manager's.
        auto cpuNs = [&] {
            long long ns = 0;
            for (const auto &[tid, t] : readTasks(pid))
                ns += t.cpuNs;
            return ns;
        };
        const long long cpuBefore = cpuNs();
        std::string failure;
        for (int s = 0; s < o.steps && failure.empty(); ++s) {
            // Each step must make the window exactly one pixel taller. The expected height
            // advances only after a step was seen, so an error in one step is not carried into the
            // next.
            const int next = height + 1;
            std::vector<unsigned> labelBefore;
            // A label given from the bottom edge moves with it: y as H-20 is 194 before the step
            // from 214 and 195 after it, so the text is compared at its own place each time.
            auto labelRect = [&](int h) {
                const auto &l = *o.stepLabel;
                return std::array<int, 4>{l[0].at(h), l[1].at(h), l[2].at(h), l[3].at(h)};
            };
            if (o.stepLabel) {
                const auto r = labelRect(height);
                labelBefore = probe.grab(r[0], r[1], r[2], r[3]);
                if (labelBefore.empty()) {
                    failure = "label area unreadable before step " + std::to_string(s + 1);
                    break;
                }
            }
            if (o.click) {
                int ox = 0, oy = 0;
                if (!probe.origin(&ox, &oy)) {
                    failure = "window lost";
                    break;
                }
                probe.movePointer(ox + (*o.click)[0].at(height), oy + (*o.click)[1].at(height));
            }
            // Anything the pointer move stirred up is handled before the clock
            // starts.
            Clock::time_point dummy;
            probe.waitFor(Clock::now(), [] { return false; }, [] { return false; }, &dummy);

            const auto t0 = Clock::now();
            if (o.click)
                probe.click();
            else
                probe.pressKey();
            Clock::time_point t1;
            const bool done = probe.waitFor(
                t0 + std::chrono::milliseconds(o.stepTimeoutMs),
                [&] {
                    // Shape, pixels and label must all hold in the same check, so a resized window
                    // that has not been repainted yet does not end the step. Parts that were not
                    // asked for pass.
                    if (!probe.shapeIs(o.shape, next)) {
                        last = "shape is " + probe.describeShape();
                        return false;
                    }
                    if (!probe.pixelsAre(o.stepPixels, next, &last))
                        return false;
                    if (o.stepLabel) {
                        const auto r = labelRect(next);
                        const auto now = probe.grab(r[0], r[1], r[2], r[3]);
                        if (now.empty() || now == labelBefore) {
                            last = "label unchanged";
                            return false;
                        }
                    }
                    return true;
                },
                gone, &t1, 5);
            if (!done) {
                failure = "step " + std::to_string(s + 1) + " to height " + std::to_string(next) +
                          " not seen: " + last;
                break;
            }
            steps.push_back(microsBetween(t0, t1));
            height = next;
            if (o.stepGapMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(o.stepGapMs));
        }
        out.list("steps_us", steps);
        // This comes before the failure is reported, so the steps already timed are kept. A failed
        // step adds step_error, and the run still ends with code 0.
        out.num("steps_cpu_us", (cpuNs() - cpuBefore) / 1000);
        if (!failure.empty())
            out.str("step_error", failure);
        const ProcStatus end = readStatus(pid);
        out.num("end_rss_kb", end.rssKb);
        out.num("end_hwm_kb", end.hwmKb);
    }

    return finish(0);
}

} // namespace

// The command word is dropped, so both commands receive only their own options. usage() does not
// return, so the last line needs no value after it.
int main(int argc, char **argv)
{
    if (argc < 2)
        usage("no command");
    const std::string cmd = argv[1];
    if (cmd == "wm-ready")
        return runWmReady(argc - 2, argv + 2);
    if (cmd == "run")
        return runProgram(argc - 2, argv + 2);
    usage(("unknown command " + cmd).c_str());
}
