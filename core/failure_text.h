#pragma once

#include <QString>

#include <exception>

// The text of a caught failure for a log line: the exception's message, or
// "unknown failure" for anything that is not a std::exception.
QString failureText(const std::exception_ptr &failure);
