/*
 * Converts the window's size, state and optional position to one line of integers and back.
 * Loading takes a bounded piece of the file, ReadIntegers splits its first line, and
 * ReadWindowState checks the count and the ranges before it copies anything, so the record is
 * either filled whole or left alone. The formatter checks no range: a size outside the limits is
 * written, but the next load refuses it.
 */
#include "base/CWindowState.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/Paths.h"

namespace vantrel {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The comma-separated integers of line; false at anything else.
bool ReadIntegers(std::string_view line, std::vector<long>& values) {
    size_t start = 0;
    // With <= an empty field after a trailing comma is still looked at: in "800,600,0," start
    // reaches 10, the line's size, and the empty field makes the line fail.
    while (start <= line.size()) {
        size_t end = line.find(',', start);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        std::string_view field = line.substr(start, end - start);
        while (!field.empty() && IsSpace(field.front())) {
            field.remove_prefix(1);
        }
        while (!field.empty() && IsSpace(field.back())) {
            field.remove_suffix(1);
        }
        long value = 0;
        const auto [next, error] =
            std::from_chars(field.data(), field.data() + field.size(), value);
        if (field.empty() || error != std::errc() || next != field.data() + field.size()) {
            return false;
        }
        values.push_back(value);
        start = end + 1;
    }
    return true;
}

bool Within(long value, long low, long high) {
    return value >= low && value <= high;
}

}  // namespace

std::filesystem::path WindowStatePath() {
    return ToPath(AppFolder() + u"/window.conf");
}

bool ReadWindowState(std::string_view bytes, CWindowState& state) {
    // Without a newline find gives npos, and substr then takes all the bytes.
    const std::string_view line = bytes.substr(0, bytes.find('\n'));
    std::vector<long> values;
    if (!ReadIntegers(line, values) || (values.size() != 3 && values.size() != 5)) {
        return false;
    }
    if (!Within(values[0], kMinWindowSide, kMaxWindowSide) ||
        !Within(values[1], kMinWindowSide, kMaxWindowSide) || !Within(values[2], 0, 1)) {
        return false;
    }
    const bool hasPosition = values.size() == 5;
    if (hasPosition && (!Within(values[3], -kMaxWindowSide, kMaxWindowSide) ||
                        !Within(values[4], -kMaxWindowSide, kMaxWindowSide))) {
        return false;
    }
    // The record changes only from here on, past the last check; the checked ranges also make the
    // casts to int lossless.
    state.width = static_cast<int>(values[0]);
    state.height = static_cast<int>(values[1]);
    state.maximised = values[2] != 0;
    state.hasPosition = hasPosition;
    // A line of three values sets the position to 0, so a record used again keeps no old corner.
    state.x = hasPosition ? static_cast<int>(values[3]) : 0;
    state.y = hasPosition ? static_cast<int>(values[4]) : 0;
    return true;
}

std::string WriteWindowState(const CWindowState& state) {
    std::string text = std::to_string(state.width) + "," + std::to_string(state.height) + "," +
                       (state.maximised ? "1" : "0");
    if (state.hasPosition) {
        text += "," + std::to_string(state.x) + "," + std::to_string(state.y);
    }
    return text + "\n";
}

bool LoadWindowState(CWindowState& state) {
    const std::filesystem::path path = WindowStatePath();
    if (!FileExists(path.u16string())) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    // A line longer than this is no file of ours.
    std::string bytes(256, '\0');
    // A file shorter than the buffer sets the stream's fail bit, which is no error here; gcount
    // tells how many bytes really came.
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return ReadWindowState(bytes, state);
}

bool SaveWindowState(const CWindowState& state) {
    return WriteFileAtomic(WindowStatePath(), WriteWindowState(state));
}

}  // namespace vantrel
