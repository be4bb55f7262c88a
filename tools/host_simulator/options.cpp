// Parsing and explaining the host simulator's options.
#include "options.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The three placeholders are filled in the order of the arguments at the end: the format names,
// then the largest image side, then the largest frame count. Both limits come from the constants
// ParseOptions checks against, so the text and the checks cannot drift apart. A new placeholder
// needs its argument at the matching place.
void PrintHelp()
{
    std::printf(
        "qelsim_host: runs a stereo host's Direct3D 8 display cycle against an eye-marker plug-in\n"
        "and checks every marker it paints, on the surfaces and on the screen.\n\n"
        "  --plugin PATH          the plug-in DLL (default: QELSIM_DD8.dll beside this program)\n"
        "  --slot N               host slot 0-3 (default 0)\n"
        "  --format NAME          surface format of the image-surface pairs (default X8R8G8B8):\n"
        "                         %s\n"
        "  --size WxH             image size, 1 to %u each way (default 640x480)\n"
        "  --rect on|off          also mark a side-by-side pair of rectangles (default on)\n"
        "  --interlace on|off     also open the interlace marker window and reverse it\n"
        "                         (default on; slot 0 only)\n"
        "  --monitor N|all        the monitor the host's window is on (active) while the\n"
        "                         interlace window is open, 0 the primary (default 0); its rows\n"
        "                         are read from that monitor's bottom edge. all: each in turn\n"
        "  --present on|off       also render, mark and present frames on a window in the\n"
        "                         display's format, page flipping and side by side, and read\n"
        "                         each one back from the screen (default on)\n"
        "  --frames N             frame pairs presented on each path, 1 to %u (default 1);\n"
        "                         every one is captured and the eyes must alternate\n"
        "  --eye-order 0|1|both|registry\n"
        "                         LeftLongWhite to set for the slot (default both: a cycle with\n"
        "                         the stored value, then one with each); registry: only use what\n"
        "                         is stored, writing nothing. A changed value is put back after;\n"
        "                         setting one needs the right to write HKEY_LOCAL_MACHINE.\n"
        "  --out DIR              folder for the pictures (default qelsim-host-output)\n"
        "  --decode PNG|DIR...    only read the bottom row of each picture (a folder: its .png\n"
        "                         files in name order), say which eye each is for and whether\n"
        "                         the eyes alternate (with --eye-order 0 or 1; default 0)\n"
        "  --help                 this text (/? too)\n\n"
        "Exit status: 0 all markers match, 1 a marker is wrong, 2 bad input or a registry key\n"
        "it may not write.\n",
        FormatRuleNames().c_str(), MAX_IMAGE_SIDE, MAX_FRAMES);
}

// Only the exact lower-case words count. Other text returns false and leaves `value` as it was, so
// a default survives a rejected argument.
bool ParseOnOff(const std::string &text, bool &value)
{
    if (text == "on") value = true;
    else if (text == "off") value = false;
    else return false;
    return true;
}

// The second character is read only when the first is a dash, so an empty argument is not read
// past its terminator. A single dash is not enough: "-1" is not an option here.
bool IsOption(const char *text) { return text[0] == '-' && text[1] == '-'; }

// Every option but --help takes a value.
bool IsKnownOption(const std::string &option)
{
    // This list must match the branches in ParseOptions. A name listed here without a branch would
    // swallow its value and do nothing, and a branch whose name is not listed would never be
    // reached.
    for (const char *known : {"--plugin", "--slot", "--format", "--size", "--rect", "--interlace", "--monitor",
                              "--present", "--frames", "--eye-order", "--out", "--decode"})
        if (option == known) return true;
    return false;
}

} // namespace

// Walks the arguments once, left to right, and stops at the first bad one, leaving in `options`
// whatever was stored before it. Options not given keep the defaults of the struct. A repeated
// option overwrites the earlier value, except --decode, which adds to its list.
bool ParseOptions(int argc, char **argv, Options &options, std::string &error)
{
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        // "/?" is how Windows programs are asked for help.
        if (option == "--help" || option == "-h" || option == "/?") {
            // Help ends the process on the spot with status 0, so the arguments after it are not
            // looked at and the caller gets no return value to handle.
            PrintHelp();
            std::exit(0);
        }
        // Tested before the check for a value, so a misspelt option at the end of the line is
        // reported as unknown and not as lacking a value.
        if (!IsKnownOption(option)) {
            error = (IsOption(argv[i]) ? "unknown option " : "unknown argument ") + option + " (see --help)";
            return false;
        }
        if (i + 1 >= argc) {
            error = option + " needs a value";
            return false;
        }
        // Moves `i` onto the value, so the loop's own increment then steps to the next option.
        std::string value = argv[++i];
        if (option == "--plugin") {
            options.plugin = value;
        } else if (option == "--slot") {
            // Exactly one digit is accepted, so "02", "+1" and an empty value are refused. The
            // subtraction below then turns the character '2' into the number 2.
            if (value.size() != 1 || value[0] < '0' || value[0] > '3') {
                error = "--slot takes 0, 1, 2 or 3, not " + value;
                return false;
            }
            options.slot = uint32_t(value[0] - '0');
        } else if (option == "--format") {
            // The lookup gives null for an unknown name, which makes the pointer itself the
            // validity test. After success it is not null.
            options.format = FindFormatRule(value);
            if (!options.format) {
                error = "unknown format " + value + "; the formats are " + FormatRuleNames();
                return false;
            }
        } else if (option == "--size") {
            char *end = nullptr;
            unsigned long width = std::strtoul(value.c_str(), &end, 10);
            // The second number is read only if the first stopped at an 'x'. "640x480" stops
            // there, reads 480 and ends at the terminator. "640" has no 'x', so the height stays 0
            // and fails the range check, as does "640x". "640x480p" leaves `end` on the 'p' and is
            // refused too.
            unsigned long height = (end && *end == 'x') ? std::strtoul(end + 1, &end, 10) : 0;
            if (!end || *end || width < 1 || height < 1 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE) {
                error = "--size takes WIDTHxHEIGHT, each 1 to " + std::to_string(MAX_IMAGE_SIDE) + ", not " + value;
                return false;
            }
            // The narrowing loses nothing, because both numbers were held to MAX_IMAGE_SIDE while
            // still unsigned long.
            options.width = uint32_t(width);
            options.height = uint32_t(height);
        } else if (option == "--rect" || option == "--interlace" || option == "--present") {
            // Picks the field to set by reference, so the three switches share one parse and one
            // message. Whatever is neither --rect nor --interlace lands on `present`; another
            // switch needs its own case here as well as in the condition above.
            bool &flag = option == "--rect" ? options.rect : option == "--interlace" ? options.interlace : options.present;
            if (!ParseOnOff(value, flag)) {
                error = option + " takes on or off, not " + value;
                return false;
            }
        } else if (option == "--frames") {
            char *end = nullptr;
            unsigned long frames = std::strtoul(value.c_str(), &end, 10);
            // An empty value needs its own test, since strtoul reports no error for it and `end`
            // already stands on the terminator. Text after the number, as in "10a", is caught by
            // `*end`.
            if (value.empty() || *end || frames < 1 || frames > MAX_FRAMES) {
                error = "--frames takes 1 to " + std::to_string(MAX_FRAMES) + ", not " + value;
                return false;
            }
            options.frames = uint32_t(frames);
        } else if (option == "--eye-order") {
            if (value != "0" && value != "1" && value != "both" && value != "registry") {
                error = "--eye-order takes 0, 1, both or registry, not " + value;
                return false;
            }
            // Kept as text because "both" and "registry" are choices, not numbers.
            options.eyeOrder = value;
        } else if (option == "--monitor") {
            char *end = nullptr;
            unsigned long monitor = std::strtoul(value.c_str(), &end, 10);
            // The word is tested before the number's checks, which would refuse "all" because
            // strtoul stops at its first letter.
            if (value == "all") {
                options.monitor = EVERY_MONITOR;
            } else if (value.empty() || *end || monitor > unsigned(MAX_MONITOR)) {
                error = "--monitor takes all or 0 to " + std::to_string(MAX_MONITOR) + ", not " + value;
                return false;
            } else {
                options.monitor = int(monitor);
            }
        } else if (option == "--out") {
            options.out = value;
        } else if (option == "--decode") {
            // The first picture is the value already taken; the loop then takes arguments up to
            // the next one that starts with two dashes. "--decode a.png b.png --eye-order 1"
            // stores two pictures and leaves --eye-order for the outer loop.
            options.decode.push_back(value);
            while (i + 1 < argc && !IsOption(argv[i + 1])) options.decode.push_back(argv[++i]);
        }
    }
    return true;
}
