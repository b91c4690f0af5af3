#pragma once

// A stand-in for the UI engine, for building and testing the runner without
// the engine itself. Its view is a plain child window that reports a frame
// after each WM_PAINT; its messenger has channels a test can call, in process
// or from another process through WM_COPYDATA to the view; and everything the
// runner asks of it is written to a record that tests read.
//
// Configured by the environment when started inside tarvelion.exe:
//   TARVELION_STANDIN_RECORD           file the record is appended to
//   TARVELION_STANDIN_FAIL             "engine" or "view": that part does not start
//   TARVELION_STANDIN_HOLD_FIRST_FRAME "1": draw nothing until released

#include "runner/windows/ui_engine.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvelion::win::standin {

inline constexpr const wchar_t *kViewClassName = L"TARVELION_STANDIN_VIEW";
// WM_COPYDATA tag of a channel call: the data is the channel name, a zero
// byte, the method name, and when there are arguments a zero byte and the
// encoded arguments.
inline constexpr ULONG_PTR kCopyDataChannelCall = 0x54564d43;
// Sent to the view: lets a held first frame be drawn.
inline constexpr UINT kReleaseFirstFrame = WM_APP + 0x51;

// How a channel call was answered; also the WM_COPYDATA result.
enum class Reply : LRESULT { noChannel = 0, success = 1, notImplemented = 2, error = 3, none = 4 };

// The process-wide record of what was asked of the stand-in, in order.
class Record {
public:
    static Record &instance();
    void add(const std::string &line);
    std::vector<std::string> lines() const { return m_lines; }
    bool contains(const std::string &line) const;
    // Index of the first line equal to `line`, or -1.
    int indexOf(const std::string &line) const;
    // Top-level messages the engine's hook was shown, in order.
    const std::vector<UINT> &hookedMessages() const { return m_hooked; }
    void addHooked(UINT message) { m_hooked.push_back(message); }
    void clear();
    void setFile(std::wstring path) { m_file = std::move(path); }

private:
    std::vector<std::string> m_lines;
    std::vector<UINT> m_hooked;
    std::wstring m_file;
};

struct Options {
    bool failEngine = false;
    bool failView = false;
    bool holdFirstFrame = false;
    // Reported for every monitor instead of the system's value.
    std::optional<UINT> fixedDpi;
    // A top-level message the engine's hook claims, answering `claimedResult`.
    std::optional<UINT> claimedMessage;
    LRESULT claimedResult = 0;

    static Options fromEnvironment();
};

class Messenger;

class Embedding : public UiEmbedding {
public:
    explicit Embedding(Options options = {});
    std::unique_ptr<UiViewController> createViewController(int width, int height, const EngineProject &project) override;
    UINT dpiForMonitor(HMONITOR monitor) override;
    void resyncOutputStreams() override;

    Options &options() { return m_options; }

private:
    Options m_options;
};

// Calls a method on a channel of the engine whose view is `view`, as the UI
// code would.
Reply callChannel(HWND view, const std::string &channel, const std::string &method,
                  const std::optional<std::string> &encodedArguments = std::nullopt);

} // namespace tarvelion::win::standin
