// tarvelion.exe: the Windows runner. This build hosts the stand-in engine;
// the app's Windows build links the engine interface's Qt implementation in
// its place.

#include "runner/windows/runner_process.h"
#include "runner/windows/standin/standin_engine.h"

#include <windows.h>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    tarvelion::win::restrictDllSearchPath();
    tarvelion::win::standin::Embedding embedding(tarvelion::win::standin::Options::fromEnvironment());
    return tarvelion::win::runRunner(embedding);
}
