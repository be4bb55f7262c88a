// Reading GoogleTest's XML report: a small scanner over its elements (testcase, failure,
// skipped), skipping character data and comments, with the attribute escapes GoogleTest writes.
#include "test_results.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Works in one pass and does not look again at what it has produced, so "&amp;lt;" becomes "&lt;"
// and not "<". An entity it does not know is copied unchanged.
std::string Unescape(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        size_t end = text.find(';', i);
        // An ampersand with no semicolon after it starts no entity, so the rest of the text is
        // kept as it stands.
        if (end == std::string::npos) {
            out += text.substr(i);
            break;
        }
        std::string entity = text.substr(i + 1, end - i - 1);
        if (entity == "quot") out += '"';
        else if (entity == "amp") out += '&';
        else if (entity == "lt") out += '<';
        else if (entity == "gt") out += '>';
        else if (entity == "apos") out += '\'';
        else if (!entity.empty() && entity[0] == '#') {
            // Both number forms are read: "#x41" skips two characters and is hexadecimal, "#10"
            // skips one and is decimal. Line breaks in a message can arrive this way, and
            // SkipReason and OneLine split on them.
            unsigned long code = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X')
                                     ? std::strtoul(entity.c_str() + 2, nullptr, 16)
                                     : std::strtoul(entity.c_str() + 1, nullptr, 10);
            // Reasons are ASCII; anything else is shown as a question mark.
            out += code < 128 ? char(code) : '?';
        } else
            out += text.substr(i, end - i + 1);
        // Leaves i on the semicolon; the loop's own step then moves past it.
        i = end;
    }
    return out;
}

// ReadTag only ever sets the two flags to true and adds attributes, so it needs a fresh Tag for
// each call.
struct Tag {
    std::string name; // without a leading '/'
    bool closing = false, selfClosing = false;
    std::map<std::string, std::string> attributes;
};

// Reads the tag starting at xml[at] == '<'; returns the offset after it, or npos if it never ends.
size_t ReadTag(const std::string &xml, size_t at, Tag &tag)
{
    size_t i = at + 1;
    if (i < xml.size() && xml[i] == '/') {
        tag.closing = true;
        ++i;
    }
    size_t nameEnd = xml.find_first_of(" \t\r\n/>", i);
    if (nameEnd == std::string::npos) return std::string::npos;
    tag.name = xml.substr(i, nameEnd - i);
    i = nameEnd;
    while (i < xml.size()) {
        char c = xml[i];
        // Quoted values are jumped over as a whole further down, so a '>' or '/' seen here is
        // outside them and belongs to the tag itself.
        if (c == '>') return i + 1;
        if (c == '/') {
            tag.selfClosing = true;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        size_t equals = xml.find('=', i);
        // An attribute must have its double quote directly after the equals sign; anything else
        // makes the whole tag unreadable.
        if (equals == std::string::npos || equals + 1 >= xml.size() || xml[equals + 1] != '"') return std::string::npos;
        size_t valueEnd = xml.find('"', equals + 2);
        if (valueEnd == std::string::npos) return std::string::npos;
        // The closing quote is looked for in the raw text and the value unescaped afterwards, so
        // an escaped "&quot;" cannot end the value early.
        tag.attributes[xml.substr(i, equals - i)] = Unescape(xml.substr(equals + 2, valueEnd - equals - 2));
        i = valueEnd + 1;
    }
    return std::string::npos;
}

// GoogleTest's skip message is "file:line" and the reason on the next line.
std::string SkipReason(const std::string &message)
{
    // "a.cpp:12\nNo sound card\n" gives "No sound card". A message with no line break is taken
    // whole as the reason.
    size_t newline = message.find('\n');
    std::string reason = newline == std::string::npos ? message : message.substr(newline + 1);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    return reason.empty() ? "no reason given" : reason;
}

// A failure message on one line: "file:line: what".
std::string OneLine(const std::string &message)
{
    std::string line;
    for (char c : message) {
        if (c == '\r') continue;
        if (c == '\n') {
            // The first break, while the line holds no space yet, follows the location and becomes
            // ": "; later ones become a single space. "a.cpp:12\nValue of: x\nActual: 3" turns
            // into "a.cpp:12: Value of: x Actual: 3". Blank lines add nothing, because the line
            // then already ends in a space.
            if (!line.empty() && line.back() != ' ') line += line.find(' ') == std::string::npos ? ": " : " ";
            continue;
        }
        line += c;
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == ':')) line.pop_back();
    return line.empty() ? "no message" : line;
}

// What is known of a test case while its element is open. Child elements add to it, and CloseCase
// counts it once.
struct OpenCase {
    std::string name, result, firstFailure;
    bool failed = false, skipped = false;
    std::string skipReason;
};

void CloseCase(const OpenCase &c, GoogleTestReport &report)
{
    // Cases that were filtered out or disabled did not run and are not counted.
    if (c.result == "suppressed") return;
    // A failure outweighs a skip, so a case with both counts once, as failed. The name and the
    // message are added together, which keeps firstFailures at the same index as failedCases.
    if (c.failed) {
        ++report.counts.failed;
        report.failedCases.push_back(c.name);
        report.firstFailures.push_back(c.firstFailure);
    } else if (c.skipped || c.result == "skipped") {
        ++report.counts.skipped;
        // The reason is empty here when the case was skipped by its result attribute alone, with
        // no skipped element to supply a message.
        report.skippedCases.push_back(c.name + ": " + (c.skipReason.empty() ? "no reason given" : c.skipReason));
    } else
        ++report.counts.passed;
}

} // namespace

// Moves from one '<' to the next, keeping the open case in current. The report is handed back with
// read set only if the closing testsuites tag was seen and no case was left open; otherwise the
// counts gathered so far are dropped and an empty report is returned.
GoogleTestReport ParseGoogleTestXml(const std::string &xml)
{
    GoogleTestReport report;
    bool inCase = false, complete = false;
    OpenCase current;
    // The loop has no step of its own: each branch must move at beyond the current '<', or the
    // same one would be found again.
    for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at)) {
        if (xml.compare(at, 9, "<![CDATA[") == 0) {
            // Failure text may hold '<' characters of its own, so the search resumes only at the
            // end of the section.
            at = xml.find("]]>", at);
            if (at == std::string::npos) break;
            continue;
        }
        if (xml.compare(at, 4, "<!--") == 0) {
            at = xml.find("-->", at);
            if (at == std::string::npos) break;
            continue;
        }
        if (xml.compare(at, 2, "<?") == 0) {
            at = xml.find("?>", at);
            if (at == std::string::npos) break;
            continue;
        }
        Tag tag;
        size_t next = ReadTag(xml, at, tag);
        if (next == std::string::npos) return GoogleTestReport();
        at = next;
        if (tag.name == "testcase" && !tag.closing) {
            // Starts clean, so a failure or skip from the case before cannot carry over.
            current = OpenCase();
            const std::string suite = tag.attributes["classname"], name = tag.attributes["name"];
            // A failure outside any test (a suite's set-up, a global environment) is reported
            // as a case with empty names.
            current.name = suite.empty() && name.empty() ? "(outside any test)" : suite + "." + name;
            current.result = tag.attributes["result"];
            // A case with no child elements is complete in its one tag and is counted at once;
            // otherwise counting waits for the closing tag, when its failures and skips are known.
            if (tag.selfClosing) CloseCase(current, report);
            else inCase = true;
        } else if (tag.name == "testcase" && tag.closing && inCase) {
            CloseCase(current, report);
            inCase = false;
        } else if (tag.name == "failure" && !tag.closing && inCase) {
            // Only the first of several failure elements supplies the message; the later ones
            // leave it alone.
            if (!current.failed) current.firstFailure = OneLine(tag.attributes["message"]);
            current.failed = true;
        } else if (tag.name == "skipped" && !tag.closing && inCase) {
            current.skipped = true;
            current.skipReason = SkipReason(tag.attributes["message"]);
        } else if (tag.name == "testsuites" && tag.closing) {
            complete = true;
        }
    }
    // A program that died while writing its report leaves it without its end, and such partial
    // counts must not pass for a full run.
    if (!complete || inCase) return GoogleTestReport();
    report.read = true;
    return report;
}

// Empty contents hold no closing testsuites tag, so they come back as a report with read false.
GoogleTestReport ReadGoogleTestXml(const std::string &path)
{
    // Through the wide-character functions, as the path may be anywhere.
    const std::vector<char> xml = ReadFileBytes(path);
    return ParseGoogleTestXml(std::string(xml.begin(), xml.end()));
}

// The order of the tests matters: the exit code is looked at only for a program that started and
// ended by itself.
std::string DescribeEnd(const ProgramEnd &end, int timeLimitSeconds)
{
    if (!end.started) return "could not be started";
    if (end.timedOut) return "did not finish in " + std::to_string(timeLimitSeconds) + " s and was stopped";
    char text[96];
    // The loader ends a program it cannot start with one of these; other codes with the top two
    // bits set are exceptions (an access violation is 0xC0000005).
    const std::string lacking = end.missingImports.empty() ? "" : ": this Windows lacks " + end.missingImports;
    // Both loader codes also lie in the exception range tested below, so they must be picked out
    // first to avoid being described as crashes.
    if (end.exitCode == 0xC0000135u) return "did not start: a DLL it needs is missing (0xC0000135)" + lacking;
    if (end.exitCode == 0xC0000139u)
        return "did not start: a function it imports is missing from this Windows (0xC0000139)" + lacking;
    if (end.exitCode >= 0xC0000000u)
        std::snprintf(text, sizeof(text), "crashed with exception 0x%08X", unsigned(end.exitCode));
    else
        std::snprintf(text, sizeof(text), "exit status %u", unsigned(end.exitCode));
    return text;
}

// Trusts the report's counts and adds a failure only where the report does not account for the
// ending. Three failed cases with exit status 1 stay three; twelve passed and none failed,
// followed by a crash, become twelve passed and one failed.
ProgramOutcome GoogleTestOutcome(const GoogleTestReport &report, const ProgramEnd &end)
{
    ProgramOutcome outcome;
    const bool endedWell = end.started && !end.timedOut && end.exitCode == 0;
    // With no readable report even exit status 0 counts as a failure, since nothing shows that the
    // cases ran.
    if (!report.read) {
        outcome.counts.failed = 1;
        outcome.note = "no complete test report: counted as 1 failed";
        return outcome;
    }
    outcome.counts = report.counts;
    if (!endedWell && report.counts.failed == 0) {
        outcome.counts.failed = 1;
        outcome.note = "ended badly with no failure in its report: counted as 1 failed";
    }
    return outcome;
}

// Contributes exactly one case, and leaves the note empty even on failure; not starting and
// running out of time both count as failed.
ProgramOutcome ExitStatusOutcome(const ProgramEnd &end)
{
    ProgramOutcome outcome;
    if (end.started && !end.timedOut && end.exitCode == 0) outcome.counts.passed = 1;
    else outcome.counts.failed = 1;
    return outcome;
}
