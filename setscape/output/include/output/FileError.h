// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one exception type of file operations: a file that cannot be opened,
// created, read, written or put in place. It carries the operating system's
// own text for the error, for the user to read.

#include <stdexcept>
#include <string>

class FileError : public std::runtime_error {
public:
    // errorNumber is the errno value the failing call left.
    FileError(std::string path, int errorNumber);
    // A failure the system has no text for (a pipe where a file was asked
    // for): `text` stands in for the system's.
    FileError(std::string path, int errorNumber, std::string text);

    const std::string& path() const { return m_path; }
    int errorNumber() const { return m_errorNumber; }
    // The system's text for errorNumber, e.g. "Permission denied", or the
    // text given in its place.
    const std::string& osText() const { return m_osText; }
    // what() is "<path>: <osText>".

private:
    std::string m_path;
    int m_errorNumber;
    std::string m_osText;
};
