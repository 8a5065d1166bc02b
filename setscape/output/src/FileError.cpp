// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/FileError.h"

#include <cstring>

namespace {

std::string OsText(int errorNumber)
{
    char buf[256];
    // GNU strerror_r returns the text, which need not be in buf.
    return std::string(strerror_r(errorNumber, buf, sizeof buf));
}

std::string Message(const std::string& path, const std::string& text)
{
    return path + ": " + text;
}

}  // namespace

FileError::FileError(std::string path, int errorNumber)
    : FileError(std::move(path), errorNumber, OsText(errorNumber))
{
}

FileError::FileError(std::string path, int errorNumber, std::string text)
    : std::runtime_error(Message(path, text)), m_path(std::move(path)), m_errorNumber(errorNumber),
      m_osText(std::move(text))
{
}
