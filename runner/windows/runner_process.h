#pragma once

#include "ui_engine.h"

#include <string>
#include <vector>

namespace tarvelion::win {

// UTF-8 form of a zero-terminated UTF-16 text, read up to 32,767 units (the
// longest command line Windows accepts). Null, empty or invalid UTF-16 (an
// unpaired surrogate) gives an empty text.
std::string utf8FromUtf16(const wchar_t *utf16);

// The process's arguments after the program name, as UTF-8.
std::vector<std::string> commandLineArguments();
// The same for a given command line.
std::vector<std::string> argumentsFromCommandLine(const wchar_t *commandLine);

// Keeps the DLL search to the executable's folder and System32, so that a DLL
// planted in the current folder or on PATH is never loaded. Called first.
void restrictDllSearchPath();

// Started from a console: use the parent's console. Under a debugger without
// one: a console of our own. Otherwise nothing.
void attachConsoleAtStart(UiEmbedding &embedding);
// A new console of our own, with standard output and error pointed at it.
void createAndAttachConsole(UiEmbedding &embedding);

// The engine project from the "data" folder beside the executable.
EngineProject projectFromDataFolder(const std::wstring &executableFolder);

// Everything the process entry does after restrictDllSearchPath: console, COM
// apartment, the main window, the message loop. Answers the exit code.
int runRunner(UiEmbedding &embedding);

} // namespace tarvelion::win
