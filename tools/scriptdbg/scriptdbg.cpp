// scriptdbg: logs in to a remote script debugger, lists and selects a script state, and drives it with
// commands read line by line from standard input (a terminal or a pipe). Every report of the debugged state
// is printed as it arrives.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "script/script_dbg_client.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kUsage[] =
    "usage: scriptdbg -p PORT -u ACCOUNT [-a ADDRESS] [-t SECONDS]\n"
    "  -a ADDRESS  the debug server's IPv4 address (default 127.0.0.1)\n"
    "  -p PORT     the debug server's port\n"
    "  -u ACCOUNT  the debugger account; the password comes from SCRIPTDBG_PASSWORD or is asked for\n"
    "  -t SECONDS  how long to wait for a reply or a break (default 10)\n"
    "Commands are read from standard input, one per line; 'help' lists them.\n";

// A new command needs a line here, a branch in SFrontEnd::Command and, if it works on a selected
// state, its name in IsStateCommand.
const char kHelp[] =
    "list                 the debuggable script states\n"
    "select ID            debug the state with that id\n"
    "break FILE LINE      set a breakpoint (FILE as the stack shows it, e.g. scripts/ai.lua)\n"
    "clear FILE LINE      remove a breakpoint\n"
    "watch EXPR           add a watch expression;  unwatch EXPR removes it\n"
    "step | next | out    step into, over, out of the current function, and wait for the stop\n"
    "wait                 wait for the next stop\n"
    "go                   run on;  pause stops at the next line\n"
    "layer N              show the locals of stack layer N (0 is where the state stopped)\n"
    "run TEXT             run script text in the current layer (assignments change its locals)\n"
    "detach               leave the state and exit (also quit, or the end of input)\n";

// Receives the client's reports, prints them and records them in plain fields. SFrontEnd sends a
// request, keeps calling Dispatch and watches these fields to learn the answer, so a callback must
// update its field even when it has nothing to print.
struct SShell : IScriptRemoteDbgShell {
    // -1 means no reply yet; the waits in Login and Command end when the value is 0 or more.
    int login = -1, select = -1;
    // atBreak says whether the state is stopped at a break now; stopped says that OnStop was
    // called, and it is never reset.
    bool listed = false, stopped = false, atBreak = false;
    // Both only grow. A waiter notes the count beforehand and looks for a change, so a report is
    // noticed even if a flag was already set.
    unsigned breaks = 0, messages = 0;
    // Printed text whose line feed has not come yet.
    std::string printLine;

    void OnLogginResult(i32 code) override { login = code; }
    void OnDbgableList(i32 count, const DbgableInfo* e) override {
        for (i32 i = 0; i < count; ++i)
            std::printf("state %u %s %s\n", e[i].id, e[i].name, e[i].account[0] ? e[i].account : "(free)");
        listed = true;
    }
    void OnSelectResult(i32 code) override { select = code; }
    void OnBreak(const char* text) override {
        ++breaks;
        atBreak = true;
        ++messages;
        std::printf("break\n");
        // Each frame is "\n@file@line@where".
        for (const char* p = text; (p = std::strchr(p, '\n')); ++p) {
            // "@scripts/ai.lua@12@foo" has its later separators at a = 15 and b = 18 and prints as
            // "at scripts/ai.lua:12 foo". Pieces without a leading '@' or with too few separators
            // are skipped.
            std::string f = p + 1;
            f = f.substr(0, f.find('\n'));
            if (f.empty() || f[0] != '@') continue;
            size_t a = f.find('@', 1), b = a == std::string::npos ? a : f.find('@', a + 1);
            if (b == std::string::npos) continue;
            std::printf("  at %s:%s %s\n", f.substr(1, a - 1).c_str(), f.substr(a + 1, b - a - 1).c_str(),
                        f.substr(b + 1).c_str());
        }
    }
    void OnExpressions(const char* text) override {
        ++messages;
        // "@kind@name@type@text": the text may itself hold '@'.
        std::string s = text;
        // Only the first separators are searched, so the rest stays whole: "@w@hp@number@a@b"
        // gives a = 2, b = 5, c = 12 and prints "watch hp (number) = a@b". Text without this shape
        // is printed unchanged.
        size_t a = s.find('@', 1), b = a == std::string::npos ? a : s.find('@', a + 1);
        size_t c = b == std::string::npos ? b : s.find('@', b + 1);
        if (s.size() < 2 || c == std::string::npos) {
            std::printf("value %s\n", text);
            return;
        }
        std::printf("%s %s (%s) = %s\n", s[1] == 'w' ? "watch" : "local", s.substr(a + 1, b - a - 1).c_str(),
                    s.substr(b + 1, c - b - 1).c_str(), s.substr(c + 1).c_str());
    }
    void OnStop() override { stopped = true; }
    void OnPrintMsg(const char* text) override {
        ++messages;
        // A message need not be a whole line. After "ab" and then "c\nd" one line, "abc", is
        // printed and "d" waits for its line feed.
        printLine += text;
        for (size_t n; (n = printLine.find('\n')) != std::string::npos; printLine.erase(0, n + 1))
            std::printf("print: %s\n", printLine.substr(0, n).c_str());
    }
};

// Empty text, trailing characters and numbers outside 1..65535 are refused, and port then keeps
// its old value. main depends on 0 being refused, as it uses 0 for "not given".
bool ParsePort(const char* s, i32& port) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!*s || *end || v < 1 || v > 65535) return false;
    port = static_cast<i32>(v);
    return true;
}

// Accepts the whole text or nothing, so "12a" and "12 " both fail, and out changes only on
// success. The range is tested before the cast to i32, which would otherwise lose the upper bits.
bool ParseInt(const std::string& s, i32& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end || v < -2147483647L - 1 || v > 2147483647L) return false;
    out = static_cast<i32>(v);
    return true;
}

// Reads the password from the terminal without echo.
bool AskPassword(std::string& out) {
    // The terminal is opened directly because standard input may be a pipe carrying commands.
    int fd = open("/dev/tty", O_RDWR);
    if (fd < 0) return false;
    termios old{};
    // The old settings are put back only if they could be read; otherwise the terminal is left
    // alone.
    bool restore = tcgetattr(fd, &old) == 0;
    if (restore) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    const char prompt[] = "password: ";
    if (write(fd, prompt, sizeof(prompt) - 1) < 0) {}
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') out += c;
    // With echo off the user's own Enter does not move the cursor, so the line feed is written
    // here.
    if (write(fd, "\n", 1) < 0) {}
    if (restore) tcsetattr(fd, TCSAFLUSH, &old);
    close(fd);
    return true;
}

// Turns command lines into client calls and waits for the matching reports. Login must come first
// and return 0: it is the one place that checks for a missing client, and the other methods use
// the pointer without a test.
class SFrontEnd {
public:
    // The client receives a pointer to m_shell, so the shell must outlive it. It does: the client
    // is released in the destructor's body, before the members are destroyed.
    SFrontEnd(int timeoutSec) : m_timeout(timeoutSec) { m_client = SCreateScriptDbgClient(&m_shell); }
    ~SFrontEnd() {
        if (m_client) m_client->Release();
    }

    // 0 logged in; otherwise the exit code, with the message printed.
    int Login(const char* address, i32 port, const char* account, const std::string& password) {
        if (!m_client) return Fail(1, "cannot create the debugger client");
        m_client->Start(address, port, account, password.c_str());
        // Tested before the wait, so that a connection failure reported during Start gets a
        // message with the address at once.
        if (m_shell.login == SDBG_LOGIN_NOCONNECT) {
            std::fprintf(stderr, "scriptdbg: cannot connect to %s:%d\n", address, port);
            return 1;
        }
        if (!Until([&] { return m_shell.login >= 0; })) return Fail(1, "no login reply");
        if (m_shell.login != SDBG_LOGIN_OK) return Fail(1, "login refused");
        std::printf("logged in as %s\n", account);
        return 0;
    }

    // One command line; -1 to go on, otherwise the exit code.
    int Command(const std::string& line) {
        // The command ends at the first space and the rest is its argument text. A line that
        // begins with a space gives an empty command and is ignored like a '#' line.
        std::string cmd = line.substr(0, line.find(' '));
        std::string rest = line.size() > cmd.size() ? line.substr(cmd.size() + 1) : "";
        while (!rest.empty() && rest.back() == ' ') rest.pop_back();
        if (cmd.empty() || cmd[0] == '#') return -1;
        if (cmd == "help") {
            std::fputs(kHelp, stdout);
        } else if (cmd == "detach" || cmd == "quit") {
            // Set before Stop, so that a resulting OnStop is not taken by Idle for a lost
            // connection.
            m_detaching = true;
            m_client->Stop();
            return 0;
        } else if (cmd == "list") {
            if (m_shell.select == SDBG_SELECT_OK) return Bad("list works before a state is selected");
            // Cleared before the request; the flag left by an earlier list would end the wait at
            // once.
            m_shell.listed = false;
            m_client->QeuryDbgableList();
            if (!Until([&] { return m_shell.listed; })) std::printf("no debuggable state\n");
        } else if (cmd == "select") {
            i32 id;
            if (!ParseInt(rest, id) || id < 0) return Bad("select needs a state id");
            if (m_shell.select == SDBG_SELECT_OK) return Bad("a state is already selected");
            // An earlier refusal leaves its code here and would pass for the new answer. Only
            // SDBG_SELECT_OK blocks another try, so a refused select can be repeated with a
            // different id.
            m_shell.select = -1;
            m_client->SelectDbgTarget(static_cast<u32>(id));
            if (!Until([&] { return m_shell.select >= 0; })) return Fail(1, "no select reply");
            if (m_shell.select == SDBG_SELECT_NOSTATE) std::printf("no state %d\n", id);
            else if (m_shell.select == SDBG_SELECT_HELD) std::printf("state %d is being debugged by another account\n", id);
            else std::printf("debugging state %d\n", id);
        } else if (!Selected(cmd)) {
            // Only state commands get here, because Selected lets unknown words through to the
            // last branch, which reports them.
            return Bad(IsStateCommand(cmd) ? "select a state first" : nullptr, cmd);
        } else if (cmd == "break" || cmd == "clear") {
            // The last space separates the line number, so a file name may contain spaces: "my
            // file.lua 12" gives "my file.lua" and 12. A space at index 0 would mean an empty file
            // name.
            size_t sp = rest.rfind(' ');
            i32 ln;
            if (sp == std::string::npos || !ParseInt(rest.substr(sp + 1), ln) || sp == 0)
                return Bad("break and clear need a file and a line");
            std::string file = rest.substr(0, sp);
            if (cmd == "break") m_client->AddBreakPoint(file.c_str(), ln);
            else m_client->RemoveBreakPoint(file.c_str(), ln);
        } else if (cmd == "watch" || cmd == "unwatch") {
            if (rest.empty()) return Bad("watch and unwatch need an expression");
            if (cmd == "watch") m_client->AddWatchExpression(rest.c_str());
            else m_client->RemoveWatchExpression(rest.c_str());
            // A new watch may be answered with its value, so up to 300 ms are allowed for it;
            // after unwatch only reports already on their way are gathered.
            Quiet(cmd == "watch" ? 300 : 0);
        } else if (cmd == "wait" && m_shell.atBreak) {
            // Already stopped: nothing to wait for.
        } else if (cmd == "step" || cmd == "next" || cmd == "out" || cmd == "wait") {
            if (cmd != "wait" && !m_shell.atBreak) return Bad("the state is running: pause or wait first");
            // The count is taken and atBreak cleared before the request goes out, so a break that
            // arrives quickly is neither missed nor wiped out afterwards.
            unsigned before = m_shell.breaks;
            m_shell.atBreak = false;
            if (cmd == "step") m_client->StepInto();
            else if (cmd == "next") m_client->StepOver();
            else if (cmd == "out") m_client->StepOut();
            if (!Until([&] { return m_shell.breaks > before; })) {
                // On a terminal a time-out is no error: atBreak stays false and the user can wait
                // again. Piped commands end here, since those that follow would expect a stopped
                // state.
                if (m_shell.stopped || !m_interactive) return Fail(1, "the state did not stop");
                std::printf("still running; wait again, or pause\n");
                return -1;
            }
            Quiet(200);
        } else if (cmd == "go" || cmd == "continue") {
            // Cleared before Go, because the next break sets it again and may arrive during a
            // later Dispatch.
            m_shell.atBreak = false;
            m_client->Go();
        } else if (cmd == "pause") {
            // Does not wait for the stop. Its break is picked up by Idle or by a following wait,
            // which returns at once if atBreak is already set.
            m_client->Pause();
        } else if (cmd == "layer") {
            i32 n;
            if (!ParseInt(rest, n) || n < 0) return Bad("layer needs a stack layer number");
            m_client->ChangeCurStackLayer(n);
            Quiet(300);
        } else if (cmd == "run") {
            if (rest.empty()) return Bad("run needs script text");
            m_client->DoString(rest.c_str());
            Quiet(300);
        } else {
            return Bad(nullptr, cmd);
        }
        // Until and Quiet merely return when the connection ends; this line turns that into an
        // exit code for all the branches that reach it.
        return m_shell.stopped ? Fail(1, "the debug server closed the connection") : -1;
    }

    // Keeps reports flowing while waiting for input; on a terminal the prompt comes back after them.
    int Idle() {
        // Any change in the count means that Dispatch printed something over the prompt, which
        // then has to be written again.
        unsigned seen = m_shell.messages;
        m_client->Dispatch();
        if (m_interactive && m_shell.messages != seen) {
            Quiet(0);
            std::printf("(scriptdbg) ");
        }
        std::fflush(stdout);
        return m_shell.stopped && !m_detaching ? Fail(1, "the debug server closed the connection") : -1;
    }

    // Decides whether mistakes and missed stops end the program or just return to the prompt, and
    // whether Idle restores that prompt.
    void SetInteractive(bool on) { m_interactive = on; }

private:
    // A command left out of this list would be passed to the client even with no state selected.
    static bool IsStateCommand(const std::string& c) {
        for (const char* k : {"break", "clear", "watch", "unwatch", "step", "next", "out", "wait", "go",
                              "continue", "pause", "layer", "run"})
            if (c == k) return true;
        return false;
    }
    bool Selected(const std::string& cmd) { return !IsStateCommand(cmd) || m_shell.select == SDBG_SELECT_OK; }

    // Runs Dispatch about every 2 ms until done() holds, and returns false on time-out or a closed
    // connection. done() is tested before stopped, so an answer that arrives together with the
    // close still counts.
    template <class F>
    bool Until(F done) {
        auto end = Clock::now() + std::chrono::seconds(m_timeout);
        while (Clock::now() < end) {
            m_client->Dispatch();
            if (done()) return true;
            if (m_shell.stopped) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Gathers what follows a command (locals, watches, printed text): waits up to ms for the first report
    // and then until reports stop coming for a moment.
    void Quiet(int ms) {
        // With no report, Quiet(300) ends after about 300 ms. With a single report at 50 ms it
        // ends soon after 150 ms, as each report restarts a 100 ms silence. Even Quiet(0)
        // therefore lasts about 100 ms.
        unsigned seen = m_shell.messages;
        auto last = Clock::now();
        auto first = last + std::chrono::milliseconds(ms);
        while (!m_shell.stopped) {
            m_client->Dispatch();
            auto now = Clock::now();
            if (m_shell.messages != seen) {
                seen = m_shell.messages;
                last = now;
                first = now;
            }
            if (now > first && now - last > std::chrono::milliseconds(100)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Ends the program in either mode, since main returns every code of 0 or more.
    int Fail(int code, const char* why) {
        std::fprintf(stderr, "scriptdbg: %s\n", why);
        return code;
    }
    // For mistakes in a command: a terminal user gets another try, while a piped list stops with 2
    // at the first one. A null why means the command word itself is unknown.
    int Bad(const char* why, const std::string& cmd = "") {
        if (why) std::fprintf(stderr, "scriptdbg: %s\n", why);
        else std::fprintf(stderr, "scriptdbg: unknown command '%s' (try help)\n", cmd.c_str());
        return m_interactive ? -1 : 2;
    }

    SShell m_shell;
    // Stays null if it could not be created, which Login reports.
    IScriptRemoteDbgClient* m_client = nullptr;
    int m_timeout;
    bool m_interactive = false, m_detaching = false;
};

}  // namespace

int main(int argc, char** argv) {
    const char* address = "127.0.0.1";
    const char* account = nullptr;
    i32 port = 0;
    i32 timeout = 10;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // An option in last place has no value, fails this test and is reported as an unexpected
        // argument.
        if ((a == "-a" || a == "-p" || a == "-u" || a == "-t") && i + 1 < argc) {
            const char* v = argv[++i];
            if (a == "-a") address = v;
            else if (a == "-u") account = v;
            else if (a == "-p" && !ParsePort(v, port)) {
                std::fprintf(stderr, "scriptdbg: bad port '%s'\n%s", v, kUsage);
                return 2;
            } else if (a == "-t" && (!ParseInt(v, timeout) || timeout < 1)) {
                std::fprintf(stderr, "scriptdbg: bad time-out '%s'\n%s", v, kUsage);
                return 2;
            }
            continue;
        }
        std::fprintf(stderr, "scriptdbg: unexpected argument '%s'\n%s", argv[i], kUsage);
        return 2;
    }
    if (!port || !account || !*account) {
        std::fprintf(stderr, "scriptdbg: %s\n%s", !port ? "a port is needed (-p)" : "an account is needed (-u)", kUsage);
        return 2;
    }
    if (std::strlen(account) > 63) {
        std::fprintf(stderr, "scriptdbg: an account has at most 63 characters\n");
        return 2;
    }
    std::string password;
    // A variable that is set but empty still counts as a password, and the terminal is then not
    // asked.
    if (const char* p = std::getenv("SCRIPTDBG_PASSWORD")) password = p;
    else if (!AskPassword(password)) {
        std::fprintf(stderr, "scriptdbg: no password: set SCRIPTDBG_PASSWORD or run from a terminal\n");
        return 2;
    }

    SFrontEnd fe(timeout);
    // Only standard input decides the mode; output may be redirected while commands are typed.
    bool tty = isatty(0);
    fe.SetInteractive(tty);
    if (int rc = fe.Login(address, port, account, password)) return rc;
    password.assign(password.size(), '\0');

    // Bytes read but not yet ended by a line feed; a read may deliver part of a line or several
    // lines.
    std::string pending;
    if (tty) std::printf("(scriptdbg) ");
    for (;;) {
        // The prompt has no line feed, and output to a pipe is held back by stdio, so both need a
        // flush before the wait.
        std::fflush(stdout);
        pollfd p{0, POLLIN, 0};
        // The short time-out lets Idle run about every 10 ms, so reports are printed while nobody
        // types.
        int r = poll(&p, 1, 10);
        if (r > 0) {
            char buf[4096];
            // Input is read directly, without stdio, whose buffer could hold complete lines that
            // poll knows nothing about.
            ssize_t n = read(0, buf, sizeof(buf));
            if (n <= 0) {
                // A last line without its line feed still counts.
                if (!pending.empty()) {
                    int rc = fe.Command(pending);
                    if (rc >= 0) return rc;
                }
                // The end of input leaves the state as an explicit detach does, with exit code 0.
                return fe.Command("detach");
            }
            pending.append(buf, static_cast<size_t>(n));
            // "list\nsel" runs list and keeps "sel" for the next read. The line is removed before
            // it runs, so it is not handled twice.
            for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                // Input with CR LF line ends would otherwise leave the CR attached to the command
                // or its argument.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                int rc = fe.Command(line);
                if (rc >= 0) return rc;
                if (tty) std::printf("(scriptdbg) ");
            }
        }
        int rc = fe.Idle();
        if (rc >= 0) return rc;
    }
}
