/*
 * Checks which libmpv file gets loaded by copying one fake DLL under various names into temporary
 * folders and asking the loaded module for its path. The cases cover the order of names, the
 * LIBMPV_LIBRARY_PATH variable and the current folder. The last two are process-wide settings,
 * which the fixture resets around each test.
 */
#include "runner/windows/native_plugins.h"
#include "runner/windows/runner_process.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tarvelion::win;
using tarvelion::win::test::TempFolder;

namespace {

std::wstring fakeLibrary()
{
    return executableFolder() + L"\\fake_libmpv.dll";
}

// All copies have identical contents, so only the module path can tell which one was loaded.
void place(const TempFolder &folder, const std::wstring &name)
{
    ASSERT_TRUE(CopyFileW(fakeLibrary().c_str(), folder.file(name).c_str(), FALSE)) << GetLastError();
}

std::wstring modulePath(HMODULE module)
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return std::wstring(path, length);
}

// Compares the way the loader does: without regard to case.
bool samePath(const std::wstring &a, const std::wstring &b)
{
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

class LibmpvLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetCurrentDirectoryW(MAX_PATH, m_previousFolder);
        // A value inherited from the surrounding environment would take precedence over the test's
        // folder.
        SetEnvironmentVariableW(L"LIBMPV_LIBRARY_PATH", nullptr);
    }
    void TearDown() override
    {
        SetCurrentDirectoryW(m_previousFolder);
        SetEnvironmentVariableW(L"LIBMPV_LIBRARY_PATH", nullptr);
    }

private:
    wchar_t m_previousFolder[MAX_PATH];
};

} // namespace

TEST_F(LibmpvLoadTest, LoadsTheFirstNameThatIsPresentInTheFolder)
{
    struct Case {
        std::vector<std::wstring> present;
        std::wstring expected;
    };
    // Where several names are present the earliest wins. The fourth row holds names that are not
    // tried, so it must end like the empty folder.
    const Case cases[] = {
        {{L"libmpv-2.dll", L"mpv-2.dll", L"mpv-1.dll"}, L"libmpv-2.dll"},
        {{L"mpv-2.dll", L"mpv-1.dll"}, L"mpv-2.dll"},
        {{L"mpv-1.dll"}, L"mpv-1.dll"},
        {{L"mpv.dll", L"libmpv-1.dll"}, L""},
        {{}, L""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.present.size() << " present");
        TempFolder folder;
        for (const std::wstring &name : c.present)
            place(folder, name);
        HMODULE module = loadLibmpv(folder.path());
        if (c.expected.empty()) {
            EXPECT_EQ(module, nullptr);
            continue;
        }
        ASSERT_NE(module, nullptr);
        EXPECT_TRUE(samePath(modulePath(module), folder.file(c.expected)));
        // Unloads before the folder goes out of scope, since Windows does not delete a DLL that is
        // still mapped.
        FreeLibrary(module);
    }
}

TEST_F(LibmpvLoadTest, TheConfiguredPathComesFirstAndMustBeAFullPath)
{
    TempFolder folder;
    TempFolder elsewhere;
    place(folder, L"libmpv-2.dll");
    place(elsewhere, L"custom-mpv.dll");

    SetEnvironmentVariableW(L"LIBMPV_LIBRARY_PATH", elsewhere.file(L"custom-mpv.dll").c_str());
    HMODULE module = loadLibmpv(folder.path());
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(samePath(modulePath(module), elsewhere.file(L"custom-mpv.dll")));
    FreeLibrary(module);

    // A configured file that does not load falls back to the folder.
    SetEnvironmentVariableW(L"LIBMPV_LIBRARY_PATH", elsewhere.file(L"missing.dll").c_str());
    module = loadLibmpv(folder.path());
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(samePath(modulePath(module), folder.file(L"libmpv-2.dll")));
    FreeLibrary(module);

    // A bare name is not looked up in the current folder.
    SetCurrentDirectoryW(elsewhere.path().c_str());
    SetEnvironmentVariableW(L"LIBMPV_LIBRARY_PATH", L"custom-mpv.dll");
    // With nothing in this folder, the fallback cannot hide a load of the bare name from the
    // current folder.
    TempFolder empty;
    EXPECT_EQ(loadLibmpv(empty.path()), nullptr);
}

TEST_F(LibmpvLoadTest, ALibraryPlantedInTheCurrentFolderIsNeverLoaded)
{
    TempFolder empty;
    TempFolder planted;
    place(planted, L"libmpv-2.dll");
    place(planted, L"planted-probe.dll");
    SetCurrentDirectoryW(planted.path().c_str());

    EXPECT_EQ(loadLibmpv(empty.path()), nullptr);

    // The process-wide restriction the runner sets first: a load by bare name
    // (as the app does) no longer looks in the current folder either.
    restrictDllSearchPath();
    EXPECT_EQ(LoadLibraryW(L"planted-probe.dll"), nullptr);
    // Loading by full path proves that the file itself is usable, so the null above comes from the
    // search path.
    HMODULE byFullPath = LoadLibraryW(planted.file(L"planted-probe.dll").c_str());
    EXPECT_NE(byFullPath, nullptr);
    FreeLibrary(byFullPath);
}
