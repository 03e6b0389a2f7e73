// velmhost: a small stand-in for the host game, so the door can be played
// and tried out on a Linux machine.
//
//   velmhost init [--empty] DIR        a demo installation in DIR (--empty:
//                                      no characters, no news)
//   velmhost play DIR [NODE [RECORD]]  a local game on NODE (1) as the
//                                      character at RECORD (0); afterwards
//                                      what changed
//   velmhost show DIR                  characters, news and mail
//   velmhost serve [--nodes N] [--listen ADDRESS] DIR PORT
//                                      a telnet BBS for callers, on
//                                      127.0.0.1:PORT unless told otherwise
//   velmhost door [--utf8|--cp437] DIR DROPFILE
//                                      the door for a caller of Linux BBS
//                                      software, from its DOOR32.SYS
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "formats/module_config.h"
#include "formats/file_names.h"
#include "host/call.h"
#include "host/call_here.h"
#include "host/characters.h"
#include "host/demo.h"
#include "host/door_command.h"
#include "host/module_list.h"
#include "host/passwd_command.h"
#include "host/who.h"
#include "host/play.h"
#include "host/program_copy.h"
#include "host/serve.h"
#include "host/serve_rlogin.h"
#include "host/show.h"
#include "platform/dos_file.h"
#include "platform/linux_files.h"
#include "platform/linux_held_lock.h"
#include "platform/linux_process.h"
#include "platform/program_info.h"
#include "platform/runtime.h"

namespace {

namespace fs = std::filesystem;

// Minutes passed to call_prepare_node for a local game started by play; serve and door are not
// affected by this value.
constexpr int LOCAL_MINUTES = 60;

// One ProgramInfo serves usage(), the --help and --version answers in answer_command_help, and
// platform::answer_help_or_version in main, so the usage text is kept in this one place.
constexpr platform::ProgramInfo HOST_INFO = {
    "velmhost", platform::PACKAGE_VERSION,
    "usage: velmhost init [--empty] DIR\n"
    "       velmhost play DIR [NODE [RECORD]]\n"
    "       velmhost show DIR\n"
    "       velmhost who DIR\n"
    "       velmhost passwd [--clear] DIR NAME\n"
    "       velmhost serve [--nodes N] [--listen ADDRESS] [--idle MINUTES]\n"
    "                      [--web PORT [--web-origin ORIGIN]...] [--ssh PORT]\n"
    "                      [--rlogin PORT --rlogin-allow ADDRESS[/BITS]...]\n"
    "                      DIR PORT|off\n"
    "       velmhost door [--utf8 | --cp437] [--idle MINUTES] DIR DROPFILE\n"
    "       velmhost --help | --version\n"
    "\n"
    "A small stand-in for the host game VELM, for trying The Forest Glombery.\n"
    "play, serve and door run the module that VELM's 3RDPARTY.DAT lists.\n"
    "  init DIR      a demo installation in DIR (VELM's files and the module);\n"
    "                --empty: no characters and no news, the module configured\n"
    "                but not yet listed (for a BBS's callers: then velmsetup)\n"
    "  play DIR      a local game on NODE (1) as the character at RECORD (0),\n"
    "                then what the trip changed\n"
    "  show DIR      the characters, the news and the mail\n"
    "  who DIR       who is on which node just now\n"
    "  passwd DIR NAME  sets the password of the character NAME for serve's\n"
    "                callers (typed twice on this terminal); --clear takes it\n"
    "                out, so the next caller to give the name chooses one\n"
    "  serve DIR PORT  a telnet BBS on 127.0.0.1:PORT (telnet 127.0.0.1 PORT):\n"
    "                a login, then the door; nodes 1 to N (255), --listen for\n"
    "                another address; --web PORT adds the web terminal\n"
    "                (http://127.0.0.1:PORT/), --web-origin lets pages of\n"
    "                another origin connect; --ssh PORT takes SSH callers\n"
    "                (ssh -p PORT NAME@HOST, NAME new for a new character);\n"
    "                --rlogin PORT takes the RLogin callers of the BBSes at\n"
    "                the --rlogin-allow addresses; PORT off: no telnet port\n"
    "  door DIR DROPFILE  the door for a caller of Linux BBS software, from its\n"
    "                DOOR32.SYS; --utf8 or --cp437 overrides its emulation line\n"
    "  --idle MINUTES  a caller who types nothing that long is hung up, warned a\n"
    "                minute before (15; 0: never)\n",
};

// Wrong arguments exit with 2, kept apart from the 1 that fail returns when a command itself
// cannot be done.
int usage() {
    std::cerr << HOST_INFO.usage;
    return 2;
}

// Returns 1 so a command can end with `return fail(...)`; open_installation, copy_programs and
// run_play's settle step call it only to print and ignore the value.
int fail(const std::string& message) {
    std::cerr << "velmhost: " << message << "\n";
    return 1;
}

// A whole decimal number in [low, high], or -1.
long number_arg(const std::string& text, long low, long high) {
    // The digits-only test rejects signs, blanks and an empty string, and nine digits at most keep
    // std::stol within a long, so it neither throws nor overflows; e.g. "0080" with [1, 65535]
    // gives 80, while "70000" or "-5" gives -1.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const long n = std::stol(text);
    return n >= low && n <= high ? n : -1;
}

// --idle: whole minutes, 0 (no limit) or from 2 (a minute's warning first).
constexpr const char* IDLE_RANGE = "--idle must be 0 (no limit) or a number of minutes from 2 to 1440";
// One minute is refused because the caller is warned a minute before the hang-up: "1" becomes -1,
// while "0" (no limit), "2" and "1440" pass through unchanged.
long idle_minutes(const std::string& text) {
    const long n = number_arg(text, 0, 1440);
    return n == 1 ? -1 : n;
}

// When the path cannot be made absolute, the text as given is used rather than failing.
std::string absolute(const std::string& dir) {
    std::error_code ec;
    const fs::path p = fs::absolute(dir, ec);
    return ec ? dir : p.string();
}

// The error_code overload makes an unreadable path count as missing instead of throwing.
bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// An installation is taken to exist when the host directory holds the player file; init refuses
// such a directory and the other commands require one.
bool installed(const host::Installation& inst) { return exists(inst.host_dir + formats::PLAYER_FILE); }

// The installation in `dir` with the module its host lists; nullopt when
// there is none to run, the sysop told why.
std::optional<host::Installation> open_installation(const std::string& dir) {
    // The path is made absolute first, so every file name built from inst.root and its directories
    // stays valid whatever the current directory is.
    host::Installation inst = host::installation(absolute(dir));
    if (!installed(inst)) {
        fail("no installation in " + dir + " (run: velmhost init " + dir + ")");
        return std::nullopt;
    }
    platform::LinuxFiles files;
    // An empty answer means the listed module can be run; any other text is the reason, shown to
    // the sysop as it stands.
    if (const std::string why = host::use_listed_module(files, inst); !why.empty()) {
        fail(why);
        return std::nullopt;
    }
    return inst;
}

// The programs beside velmhost go into the installation's own module
// directory, so a rebuilt door is the one that runs; one that runs on
// another node is not touched. A module installed elsewhere, and the one
// velmhost itself runs from, are left as they are.
bool copy_programs(const host::Installation& inst) {
    // The copy is skipped when the module directory is not the installation's default one, or when
    // the programs already run from it, which would copy each file onto itself.
    const std::string from = platform::executable_dir();
    if (inst.module_dir != host::installation(inst.root).module_dir || from == inst.module_dir)
        return true;
    // Only glombery is required; velmsetup and glombery-sysop are copied when they sit beside
    // velmhost and are otherwise skipped without a word.
    for (const char* name : {"glombery", "velmsetup", "glombery-sysop"}) {
        if (!exists(from + name)) {
            if (std::string(name) == "glombery") {
                fail("no door program at " + from + name + " (build it first)");
                return false;
            }
            continue;
        }
        std::string error;
        // The first copy that fails stops the loop, so programs after it in the list are not
        // copied.
        if (!host::copy_program(from + name, inst.module_dir + name, error)) {
            fail(error);
            return false;
        }
    }
    return true;
}

// `self`: this program as it was started, so the hint works from here.
int run_init(const std::string& dir, bool empty, const std::string& self) {
    const host::Installation inst = host::installation(absolute(dir));
    // Refusing here keeps init from writing demo files over an existing installation's characters.
    if (installed(inst)) return fail(dir + " already holds an installation; remove it first");
    std::error_code ec;
    // The module directory is only attempted when the host directory was made, so the one
    // error_code carries the first failure into a single message.
    fs::create_directories(inst.host_dir, ec);
    if (!ec) fs::create_directories(inst.module_dir, ec);
    if (ec) return fail("cannot create " + inst.root + ": " + ec.message());
    platform::LinuxFiles files;
    if (empty) host::write_empty(files, inst);
    else host::write_demo(files, inst);
    // The programs are copied after the data files are written, so a missing door program still
    // leaves the new installation's data in place.
    if (!copy_programs(inst)) return 1;
    std::cout << (empty ? "An empty installation" : "A demo installation") << " is in "
              << inst.root << ":\n"
              << "  host game:  " << inst.host_dir << "\n"
              << "  the module: " << inst.module_dir << "\n";
    if (empty)
        std::cout << "No characters yet: the BBS's callers get theirs on their first call.\n"
                  << "Install the module with velmsetup: (C)onfigure, (S)ave, (I)nstall, run in\n"
                  << inst.module_dir << " or in the module directory you installed.\n";
    else
        std::cout << "Play it with: " << self << " play " << dir << " 1\n";
    return 0;
}

int run_play(const std::string& dir, int node, int record) {
    const std::optional<host::Installation> opened = open_installation(dir);
    if (!opened) return 1;
    const host::Installation& inst = *opened;
    if (!copy_programs(inst)) return 1;
    platform::LinuxFiles files;
    const std::uint32_t count =
        platform::record_count(files, inst.host_dir + formats::PLAYER_FILE,
                               formats::PLAYER_RECORD_SIZE);
    // record is already within 0..65535 from run, so the unsigned cast is exact; with five
    // characters, record 5 is refused with "(there are 5)".
    if (static_cast<std::uint32_t>(record) >= count)
        return fail("no character at record " + std::to_string(record) + " (there are " +
                    std::to_string(count) + ")");
    // Not on a node where a door runs, nor while the character plays on a
    // node of velmhost serve or door.
    host::HostCall call;
    call.transport = "local";
    std::string claim_error;
    // HELD lets the game go on; BUSY means another door holds the node; FAILED carries claim_error
    // from the lock attempt.
    switch (host::call_claim_node(call, inst, node, claim_error)) {
    case platform::HoldResult::HELD: break;
    case platform::HoldResult::BUSY:
        return fail("another door runs on node " + std::to_string(node) +
                    " just now; give another node");
    case platform::HoldResult::FAILED: return fail(claim_error);
    }
    // Declared only after the node is held, so its destructor releases the call on every return
    // from here on, including a refused character claim and a failed start, but never when the
    // node was not taken.
    struct Release {
        host::HostCall& c;
        ~Release() { host::call_release(c); }
    } release{call};
    const auto at = static_cast<std::uint16_t>(record);
    // The character is claimed after the node, so a busy character is reported only once a free
    // node is in hand.
    switch (host::call_claim_character(call, inst, at, claim_error)) {
    case platform::HoldResult::HELD: break;
    case platform::HoldResult::BUSY:
        return fail("the character at record " + std::to_string(record) +
                    " is playing on another node just now");
    case platform::HoldResult::FAILED: return fail(claim_error);
    }
    if (std::string trouble = host::call_prepare_node(files, inst, call, 0, LOCAL_MINUTES);
        !trouble.empty())
        return fail(trouble);
    // The snapshot is taken after the node is prepared and before the door runs, so
    // describe_changes reports only what the trip itself changed.
    const host::Snapshot before = host::take_snapshot(files, inst, at);
    int status = 0;
    host::call_direct_here(call, inst, "", 0, 1, status);
    // A negative status or DOOR_NOT_RUN means the door never started, which is a failure; any
    // other exit status still goes on to show the changes.
    if (status < 0 || status == host::DOOR_NOT_RUN)
        return fail("cannot start " + inst.module_dir + "glombery");
    // Trouble from settling is printed but does not stop the command: the changes are still
    // described and the exit status stays 0.
    if (std::string trouble = host::call_settle(files, inst, call); !trouble.empty())
        fail(trouble);
    const host::Snapshot after = host::take_snapshot(files, inst, at);
    std::cout << "\nThe module: " << inst.module_dir << "glombery (listed in "
              << inst.host_dir << host::MODULE_LIST_FILE << ")\n";
    // The door's own non-zero exit status is reported but is not passed on as velmhost's status.
    if (status != 0) std::cout << "The door ended with exit status " << status << ".\n";
    for (const std::string& line : host::describe_changes(before, after)) std::cout << line << "\n";
    return 0;
}

int run_show(const std::string& dir) {
    const host::Installation inst = host::installation(absolute(dir));
    if (!installed(inst)) return fail("no installation in " + dir);
    platform::LinuxFiles files;
    for (const std::string& line : host::show_installation(files, inst)) std::cout << line << "\n";
    return 0;
}

// The port an option gives, into `port`; false when it is none.
bool port_option(const std::string& option, const std::string& value, int& port) {
    // Ports are parsed with number_arg, so "0", "65536" and "80a" are all refused with the
    // option's name in the message.
    const long n = number_arg(value, 1, 65535);
    if (n < 0) {
        fail(option + " must be a port number from 1 to 65535");
        return false;
    }
    port = static_cast<int>(n);
    return true;
}

// Whether the ports asked for are all different ones.
bool ports_differ(const host::ServeOptions& opt) {
    // Ports not asked for are negative, so after sorting they come first and the `>= 0` test skips
    // their equal pairs: with web and SSH unset, RLogin 2323 and telnet 2323 sort to -1, -1, 2323,
    // 2323, and only the last pair fails.
    std::vector<int> ports = {opt.web_port, opt.ssh_port, opt.rlogin_port};
    // The telnet port counts only when it is on; with "off", opt.port is 0 and must not clash with
    // anything.
    if (opt.telnet) ports.push_back(opt.port);
    std::sort(ports.begin(), ports.end());
    for (std::size_t i = 1; i < ports.size(); ++i)
        if (ports[i] >= 0 && ports[i] == ports[i - 1]) return false;
    return true;
}

int run_who(const std::string& dir) {
    const host::Installation inst = host::installation(absolute(dir));
    if (!installed(inst)) return fail("no installation in " + dir);
    platform::LinuxFiles files;
    const std::vector<host::OnlineNode> on = host::who_is_online(files, inst);
    if (on.empty()) std::cout << "Nobody is on just now.\n";
    for (const host::OnlineNode& n : on) std::cout << host::online_text(n) << "\n";
    return 0;
}

int run_passwd_command(const std::string& dir, const std::string& name, bool clear) {
    const host::Installation inst = host::installation(absolute(dir));
    if (!installed(inst)) return fail("no installation in " + dir);
    return host::run_passwd(inst, name, clear, std::cout, std::cerr);
}

// serve [--nodes N] [--listen ADDRESS] [--web PORT] [--web-origin ORIGIN]... [--ssh PORT]
//       [--rlogin PORT --rlogin-allow ADDRESS[/BITS]...] DIR PORT|off
int run_serve(const std::vector<std::string>& args) {
    host::ServeOptions opt;
    std::vector<std::string> plain;
    // args[0] is the word "serve", so parsing starts at index 1.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A valued option given last has no value, fails the bounds test below and falls through
        // to the "--" test, which answers with the usage.
        const bool valued = a == "--nodes" || a == "--listen" || a == "--web" ||
                            a == "--web-origin" || a == "--ssh" || a == "--rlogin" ||
                            a == "--rlogin-allow" || a == "--idle";
        if (valued && i + 1 < args.size()) {
            const std::string& v = args[++i];
            if (a == "--idle") {
                const long minutes = idle_minutes(v);
                if (minutes < 0) return fail(IDLE_RANGE);
                // Minutes become milliseconds: 15 gives 900000, and 0 stays 0, meaning no limit.
                opt.limits.idle_ms = minutes * 60000;
            } else if (a == "--listen") {
                opt.listen_address = v;
            } else if (a == "--web-origin") {
                opt.web_origins.push_back(v);
            } else if (a == "--web") {
                if (!port_option(a, v, opt.web_port)) return 1;
            } else if (a == "--ssh") {
                if (!port_option(a, v, opt.ssh_port)) return 1;
            } else if (a == "--rlogin") {
                if (!port_option(a, v, opt.rlogin_port)) return 1;
            } else if (a == "--rlogin-allow") {
                opt.rlogin_allow.push_back(v);
            } else {
                // The only valued option left here is --nodes, limited to 1..host::MAX_NODES.
                const long n = number_arg(v, 1, host::MAX_NODES);
                if (n < 0) return fail("--nodes must be a number from 1 to 255");
                opt.nodes = static_cast<int>(n);
            }
        } else if (a.rfind("--", 0) == 0) {
            return usage();
        } else {
            plain.push_back(a);
        }
    }
    if (plain.empty()) return fail("serve needs the installation's directory and a port: velmhost serve DIR PORT");
    if (plain.size() == 1)
        return fail("serve needs a port to take telnet callers on: velmhost serve " + plain[0] +
                    " PORT (or off, with --web, --ssh or --rlogin PORT)");
    if (plain.size() != 2) return usage();
    // Only the literal "off" turns telnet off; any other text must then parse as a port below.
    opt.telnet = plain[1] != "off";
    if (!opt.telnet && opt.web_port < 0 && opt.ssh_port < 0 && opt.rlogin_port < 0)
        return fail("with the telnet port off, give --web, --ssh or --rlogin PORT");
    if (opt.rlogin_port < 0 && !opt.rlogin_allow.empty())
        return fail("--rlogin-allow names the BBSes of an RLogin port: give --rlogin PORT too");
    std::vector<platform::AddressRange> allowed;
    std::string bad_range;
    // The allow list is parsed only when an RLogin port was given; the first entry that will not
    // parse is named in bad_range.
    if (opt.rlogin_port >= 0 && !host::rlogin_allow_list(opt.rlogin_allow, allowed, bad_range))
        return fail(bad_range);
    // With telnet off, port 0 stands in so the following check passes and ports_differ leaves it
    // out.
    const long port = opt.telnet ? number_arg(plain[1], 1, 65535) : 0;
    if (port < 0) return fail("PORT must be a number from 1 to 65535, or off");
    opt.port = static_cast<int>(port);
    if (!ports_differ(opt)) return fail("the telnet, web, SSH and RLogin ports must differ");
    // The installation is opened and programs copied only after every argument has been checked,
    // so wrong arguments touch no files.
    const std::optional<host::Installation> inst = open_installation(plain[0]);
    if (!inst || !copy_programs(*inst)) return 1;
    return host::serve(*inst, opt, std::cout);
}

// door [--utf8|--cp437] [--idle MINUTES] DIR DROPFILE
int run_door(const std::vector<std::string>& args) {
    // Left empty, neither --utf8 nor --cp437 was given and run_door goes by the drop file's
    // emulation line; when both are given, the later one wins.
    std::optional<host::Charset> forced;
    // Without --idle, the door uses RelayLimits' own default idle time.
    std::int64_t idle_ms = host::RelayLimits{}.idle_ms;
    std::vector<std::string> plain;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--idle" && i + 1 < args.size()) {
            const long minutes = idle_minutes(args[++i]);
            if (minutes < 0) return fail(IDLE_RANGE);
            idle_ms = minutes * 60000;
        } else if (args[i] == "--utf8") forced = host::Charset::UTF8;
        else if (args[i] == "--cp437") forced = host::Charset::CP437;
        else if (args[i].rfind("--", 0) == 0) return usage();
        else plain.push_back(args[i]);
    }
    if (plain.size() != 2) return usage();
    // Its refusals, a missing installation too, are told to the caller.
    return host::run_door(host::installation(absolute(plain[0])), plain[1], forced, std::cerr,
                          idle_ms);
}

// A command asked for its help or its version is answered, and nothing
// else is done: no directory is made, no file read.
int answer_command_help(const std::vector<std::string>& args) {
    // Every argument is scanned, so "--help" anywhere on the line, even after a directory, answers
    // with the usage and does nothing else; -1 means neither was asked.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::cout << HOST_INFO.usage;
            return 0;
        }
        if (a == "--version") {
            std::cout << platform::version_text(HOST_INFO);
            return 0;
        }
    }
    return -1;
}

int run(const std::vector<std::string>& args, const std::string& self) {
    if (const int answered = answer_command_help(args); answered >= 0) return answered;
    if (args.size() < 2) return usage();
    const std::string& command = args[0];
    const std::string& dir = args[1];
    // For "init --empty DIR", args[1] is the flag, and the directory is the third argument.
    if (command == "init" && args.size() == 3 && dir == "--empty") return run_init(args[2], true, self);
    if (command == "init" && args.size() == 2) return run_init(dir, false, self);
    if (command == "show" && args.size() == 2) return run_show(dir);
    if (command == "who" && args.size() == 2) return run_who(dir);
    if (command == "passwd" && args.size() == 3) return run_passwd_command(dir, args[2], false);
    // Likewise "passwd --clear DIR NAME" shifts the directory and name one place right.
    if (command == "passwd" && args.size() == 4 && dir == "--clear")
        return run_passwd_command(args[2], args[3], true);
    if (command == "play" && args.size() <= 4) {
        // A missing NODE defaults to 1 and a missing RECORD to 0; a given one that does not parse
        // becomes -1 and is refused below.
        const long node = args.size() > 2 ? number_arg(args[2], 1, 255) : 1;
        const long record = args.size() > 3 ? number_arg(args[3], 0, 65535) : 0;
        if (node < 0) return fail("NODE must be a number from 1 to 255");
        if (record < 0) return fail("RECORD must be a number from 0 to 65535");
        return run_play(dir, static_cast<int>(node), static_cast<int>(record));
    }
    // serve and door get the whole argument list, since their options may come before the
    // directory.
    if (command == "serve") return run_serve(args);
    if (command == "door") return run_door(args);
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    // argv[0] is left out, so args[0] is the command word.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A non-negative status means help or version was answered and nothing else is run.
    int status = platform::answer_help_or_version(HOST_INFO, args, std::cout, std::cerr);
    if (status >= 0) return status;
    status = 0;
    // The name the program was started by is used in init's "Play it with" hint, so the hint works
    // when copied as it stands.
    const std::string self = argc > 0 ? argv[0] : "velmhost";
    platform::Runtime rt;
    // The command runs inside run_program with a Runtime in place; a file error it reports there
    // ends the program through fail with its code and exit status 1, in place of the command's own
    // status.
    platform::ProgramEnd end = platform::run_program(rt, [&] { status = run(args, self); });
    if (end.runtime_error) return fail("file error " + std::to_string(end.code));
    return status;
}
