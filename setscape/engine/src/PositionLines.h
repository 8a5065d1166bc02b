// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines of a position text, shared by the reader of doubles and the
// reader of Deep Zoom's exact decimals: the byte-order mark, blank and '#'
// lines, key=value, the version line first, each of the six keys exactly
// once and unknown keys ignored. What a value means is the caller's.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The six keys, in the order a text is written.
enum class PositionField { CenterRe, CenterIm, HalfWidth, Iterations, InColor, OutColor };
inline constexpr std::size_t kPositionFieldCount = 6;
inline constexpr std::array<const char*, kPositionFieldCount> kPositionKeys{
    "center-re", "center-im", "half-width", "iterations", "in-color", "out-color"};

// Takes the value of one of the six keys (its index in kPositionKeys);
// returns why it cannot be used, or none.
using PositionFieldSink =
    std::function<std::optional<std::string>(std::size_t, const std::string&, const std::string&)>;

// Takes a key=value line whose key is not one of the six; returns why it
// cannot be used, or none.
using PositionExtraSink =
    std::function<std::optional<std::string>(const std::string&, const std::string&)>;

// Reads `text` line by line into `sink`, and the lines of other keys into
// `extra` when it is given (else they are ignored). Returns the error,
// "line N: ..." where a line is to blame, or an empty string when the text
// is whole.
std::string ReadPositionLines(std::string_view text, const PositionFieldSink& sink,
                              const PositionExtraSink& extra = {});

// The version line, then each key with its value in `values`, each line
// ended by '\n'.
std::string JoinPositionText(const std::array<std::string, kPositionFieldCount>& values);

// ReadPositionLines into `fields.Take(index, key, value)`; true when the
// text is whole, otherwise `error` says why.
template <class Fields>
bool ReadPositionFields(std::string_view text, Fields& fields, std::string& error)
{
    error = ReadPositionLines(
        text, [&fields](std::size_t field, const std::string& key, const std::string& value) {
            return fields.Take(field, key, value);
        });
    return error.empty();
}

// `s` in single quotes, as the messages quote text.
std::string QuotedText(std::string_view s);
