/*
 * Turns ad event values into design-event names and keeps a record of the names that are reported.
 * A value goes through the name table and, unless its entry is empty, on to Constant; install()
 * registers record() there as the recorder. record() stamps each name with the frame and time
 * counted by the hook that follow() adds to a world, appends a JSON line to the file opened by
 * writeTo(), and keeps the event in a bounded queue for the readers. One mutex guards the queue,
 * file, error text and current token, while the two counters are atomics read without it.
 */
#include "ads/event_log.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ads/mediation_handler.h"

namespace {

// Design-event names by event value; an empty entry means the value reports nothing.
constexpr std::array<const char*, 167> designEventNames{{
    /*   0 Initializing */ "Admob_Initializing",
    /*   1 Initialized */ "Admob_Initialized",
    /*   2 LoadInterstitialHighAd */ "Admob_iAd_Request_H_Ecpm",
    /*   3 LoadInterstitialMediumAd */ "Admob_iAd_Request_M_Ecpm",
    /*   4 LoadInterstitialLowAd */ "Admob_iAd_Request_L_Ecpm",
    /*   5 LoadVideoAd_High_ECPM */ "Admob_vAd_Request_H_Ecpm",
    /*   6 LoadVideoAd_Medium_ECPM */ "Admob_vAd_Request_M_Ecpm",
    /*   7 LoadVideoAd_Low_ECPM */ "Admob_vAd_Request_L_Ecpm",
    /*   8 LoadRewardedAd_H_Ecpm */ "Admob_rAd_Request_H_Ecpm",
    /*   9 LoadRewardedAd_M_Ecpm */ "Admob_rAd_Request_M_Ecpm",
    /*  10 LoadRewardedAd_L_Ecpm */ "Admob_rAd_Request_L_Ecpm",
    /*  11 LoadRewardedInterstitialAd */ "",
    /*  12 InterstitialAdLoadedHigh */ "Admob_iAd_Loaded_H_Ecpm",
    /*  13 InterstitialAdLoadedMedium */ "Admob_iAd_Loaded_M_Ecpm",
    /*  14 InterstitialAdLoadedLow */ "Admob_iAd_Loaded_L_Ecpm",
    /*  15 VideoAdLoaded_H_ECPM */ "Admob_vAd_Loaded_H_ECPM",
    /*  16 VideoAdLoaded_M_ECPM */ "Admob_vAd_Loaded_M_ECPM",
    /*  17 VideoAdLoaded_L_ECPM */ "Admob_vAd_Loaded_L_ECPM",
    /*  18 RewardedAdLoaded_H_Ecpm */ "Admob_rAd_Loaded_H_Ecpm",
    /*  19 RewardedAdLoaded_M_Ecpm */ "",
    /*  20 RewardedAdLoaded_L_Ecpm */ "",
    /*  21 ShowInterstitialAdHigh */ "Admob_iAd_ShowCall_H_Ecpm",
    /*  22 ShowInterstitialAdMedium */ "Admob_iAd_ShowCall_M_Ecpm",
    /*  23 ShowInterstitialAdLow */ "Admob_iAd_ShowCall_L_Ecpm",
    /*  24 ShowInterstitialAdHigh_Offline */ "",
    /*  25 ShowInterstitialAdMedium_Offline */ "",
    /*  26 ShowInterstitialAdLow_Offline */ "",
    /*  27 ShowVideoAd_H_ECPM */ "Admob_vAd_ShowCall_H_Ecpm",
    /*  28 ShowVideoAd_M_ECPM */ "Admob_vAd_ShowCall_M_Ecpm",
    /*  29 ShowVideoAd_L_ECPM */ "Admob_vAd_ShowCall_L_Ecpm",
    /*  30 ShowRewardedAd_H_Ecpm */ "Admob_rAd_ShowCall_H_Ecpm",
    /*  31 ShowRewardedAd_M_Ecpm */ "Admob_rAd_ShowCall_M_Ecpm",
    /*  32 ShowRewardedAd_L_Ecpm */ "Admob_rAd_ShowCall_L_Ecpm",
    /*  33 ShowRewardedInterstitialAd */ "",
    /*  34 InterstitialAdWillDisplayHigh */ "Admob_iAd_WillDisplay_H_Ecpm",
    /*  35 InterstitialAdWillDisplayMedium */ "Admob_iAd_WillDisplay_M_Ecpm",
    /*  36 InterstitialAdWillDisplayLow */ "Admob_iAd_WillDisplay_L_Ecpm",
    /*  37 VideoAdWillDisplay_H_ECPM */ "Admob_vAd_WillDisplay_H_Ecpm",
    /*  38 VideoAdWillDisplay_M_ECPM */ "Admob_vAd_WillDisplay_M_Ecpm",
    /*  39 VideoAdWillDisplay_L_ECPM */ "Admob_vAd_WillDisplay_L_Ecpm",
    /*  40 RewardedAdWillDisplay_H_Ecpm */ "Admob_rAd_WillDisplay_H_Ecpm",
    /*  41 RewardedAdWillDisplay_M_Ecpm */ "Admob_rAd_WillDisplay_M_Ecpm",
    /*  42 RewardedAdWillDisplay_L_Ecpm */ "Admob_rAd_WillDisplay_L_Ecpm",
    /*  43 RewardedInterstitialAdWillDisplay */ "",
    /*  44 InterstitialAdDisplayedHigh */ "Admob_iAd_Displayed_H_Ecpm",
    /*  45 InterstitialAdDisplayedMedium */ "Admob_iAd_Displayed_M_Ecpm",
    /*  46 InterstitialAdDisplayedLow */ "Admob_iAd_Displayed_L_Ecpm",
    /*  47 VideoAdDisplayed_H_ECPM */ "Admob_vAd_Displayed_H_Ecpm",
    /*  48 VideoAdDisplayed_M_ECPM */ "Admob_vAd_Displayed_M_Ecpm",
    /*  49 VideoAdDisplayed_L_ECPM */ "Admob_vAd_Displayed_L_Ecpm",
    /*  50 RewardedAdDisplayed_H_Ecpm */ "Admob_rAd_Displayed_H_Ecpm",
    /*  51 RewardedAdDisplayed_M_Ecpm */ "Admob_rAd_Displayed_M_Ecpm",
    /*  52 RewardedAdDisplayed_L_Ecpm */ "Admob_rAd_Displayed_L_Ecpm",
    /*  53 RewardedInterstitialAdDisplayed */ "",
    /*  54 InterstitialAdNoInventoryHigh */ "Admob_iAd_NoInventory_H_Ecpm",
    /*  55 InterstitialAdNoInventoryMedium */ "Admob_iAd_NoInventory_M_Ecpm",
    /*  56 InterstitialAdNoInventorylow */ "Admob_iAd_NoInventory_L_Ecpm",
    /*  57 VideoAdNoInventory_H_ECPM */ "Admob_vAd_NoInventory_H_Ecpm",
    /*  58 VideoAdNoInventory_M_ECPM */ "Admob_vAd_NoInventory_M_Ecpm",
    /*  59 VideoAdNoInventory_L_ECPM */ "Admob_vAd_NoInventory_L_Ecpm",
    /*  60 RewardedAdNoInventory_H_ECPM */ "Admob_rAd_NoInventory_H_Ecpm",
    /*  61 RewardedAdNoInventory_M_ECPM */ "Admob_rAd_NoInventory_M_Ecpm",
    /*  62 RewardedAdNoInventory_L_ECPM */ "Admob_rAd_NoInventory_L_Ecpm",
    /*  63 RewardedAdStarted_H_ECPM */ "Admob_rAd_Started_H_Ecpm",
    /*  64 RewardedAdStarted_M_ECPM */ "Admob_rAd_Started_M_Ecpm",
    /*  65 RewardedAdStarted_L_ECPM */ "Admob_rAd_Started_L_Ecpm",
    /*  66 RewardedAdReward_H_ECPM */ "Admob_rAd_Reward_H_Ecpm",
    /*  67 RewardedAdReward_M_ECPM */ "Admob_rAd_Reward_M_Ecpm",
    /*  68 RewardedAdReward_L_ECPM */ "",
    /*  69 RewardedInterstitialAdReward */ "",
    /*  70 InterstitialAdClicked */ "Admob_iAd_Clicked",
    /*  71 VideoAdClicked */ "Admob_vAd_Clicked",
    /*  72 RewardedAdClicked */ "Admob_rAd_Clicked",
    /*  73 InterstitialAdClosed_High_ECPM */ "Admob_iAd_Closed_H_Ecpm",
    /*  74 InterstitialAdClosed_Medium_ECPM */ "Admob_iAd_Closed_M_Ecpm",
    /*  75 InterstitialAdClosed_Low_ECPM */ "Admob_iAd_Closed_L_Ecpm",
    /*  76 VideoAdClosed_High_ECPM */ "Admob_vAd_Closed_H_Ecpm",
    /*  77 VideoAdClosed_Medium_ECPM */ "Admob_vAd_Closed_M_Ecpm",
    /*  78 VideoAdClosed_Low_ECPM */ "Admob_vAd_Closed_L_Ecpm",
    /*  79 RewardedAdClosed_H_ECPM */ "Admob_rAd_Closed_H_Ecpm",
    /*  80 RewardedAdClosed_M_ECPM */ "Admob_rAd_Closed_M_Ecpm",
    /*  81 RewardedAdClosed_L_ECPM */ "Admob_rAd_Closed_L_Ecpm",
    /*  82 RewardedInterstitialAdClosed */ "",
    /*  83 AdaptersInitialized */ "Admob_Adapters_Initialized",
    /*  84 AdaptersNotInitialized */ "Admob_Adapters_NotInitialized",
    /*  85 RewardedAdFailedToShow */ "Admob_rAd_RewardFailedToShow",
    /*  86 LoadSmallBanner_H_Ecpm */ "Admob_SB_Request_H_Ecpm",
    /*  87 LoadSmallBanner_M_Ecpm */ "Admob_SB_Request_M_Ecpm",
    /*  88 LoadSmallBanner_L_Ecpm */ "Admob_SB_Request_L_Ecpm",
    /*  89 LoadSmallAdaptiveBanner_H_Ecpm */ "Admob_AB_Request_H_Ecpm",
    /*  90 LoadSmallAdaptiveBanner_M_Ecpm */ "Admob_AB_Request_M_Ecpm",
    /*  91 LoadSmallAdaptiveBanner_L_Ecpm */ "Admob_AB_Request_L_Ecpm",
    /*  92 LoadSmallSmartBanner_H_Ecpm */ "Admob_SMB_Request_H_Ecpm",
    /*  93 LoadSmallSmartBanner_M_Ecpm */ "Admob_SMB_Request_M_Ecpm",
    /*  94 LoadSmallSmartBanner_L_Ecpm */ "Admob_SMB_Request_L_Ecpm",
    /*  95 LoadMediumBanner_H_Ecpm */ "Admob_MB_Request_H_Ecpm",
    /*  96 LoadMediumBanner_M_Ecpm */ "Admob_MB_Request_M_Ecpm",
    /*  97 LoadMediumBanner_L_Ecpm */ "Admob_MB_Request_L_Ecpm",
    /*  98 ShowSmallBanner_H_Ecpm */ "Admob_SB_ShowCall_H_Ecpm",
    /*  99 ShowSmallBanner_M_Ecpm */ "Admob_SB_ShowCall_M_Ecpm",
    /* 100 ShowSmallBanner_L_Ecpm */ "Admob_SB_ShowCall_L_Ecpm",
    /* 101 ShowSmallAdaptiveBanner_H_Ecpm */ "Admob_AB_ShowCall_H_Ecpm",
    /* 102 ShowSmallAdaptiveBanner_M_Ecpm */ "Admob_AB_ShowCall_M_Ecpm",
    /* 103 ShowSmallAdaptiveBanner_L_Ecpm */ "Admob_AB_ShowCall_L_Ecpm",
    /* 104 ShowSmallSmartBanner_H_Ecpm */ "Admob_SMB_ShowCall_H_Ecpm",
    /* 105 ShowSmallSmartBanner_M_Ecpm */ "Admob_SMB_ShowCall_M_Ecpm",
    /* 106 ShowSmallSmartBanner_L_Ecpm */ "Admob_SMB_ShowCall_L_Ecpm",
    /* 107 ShowMediumBanner_H_Ecpm */ "Admob_MB_ShowCall_H_Ecpm",
    /* 108 ShowMediumBanner_M_Ecpm */ "Admob_MB_ShowCall_M_Ecpm",
    /* 109 ShowMediumBanner_L_Ecpm */ "Admob_MB_ShowCall_L_Ecpm",
    /* 110 SmallBannerLoaded_H_Ecpm */ "Admob_SB_Loaded_H_Ecpm",
    /* 111 SmallBannerLoaded_M_Ecpm */ "Admob_SB_Loaded_M_Ecpm",
    /* 112 SmallBannerLoaded_L_Ecpm */ "Admob_SB_Loaded_L_Ecpm",
    /* 113 SmallAdaptiveBannerLoaded_H_Ecpm */ "Admob_AB_Loaded_H_Ecpm",
    /* 114 SmallAdaptiveBannerLoaded_M_Ecpm */ "Admob_AB_Loaded_M_Ecpm",
    /* 115 SmallAdaptiveBannerLoaded_L_Ecpm */ "Admob_AB_Loaded_L_Ecpm",
    /* 116 SmallSmartBannerLoaded_H_Ecpm */ "Admob_SMB_Loaded_H_Ecpm",
    /* 117 SmallSmartBannerLoaded_M_Ecpm */ "Admob_SMB_Loaded_M_Ecpm",
    /* 118 SmallSmartBannerLoaded_L_Ecpm */ "Admob_SMB_Loaded_L_Ecpm",
    /* 119 MediumBannerLoaded_H_Ecpm */ "Admob_MB_Loaded_H_Ecpm",
    /* 120 MediumBannerLoaded_M_Ecpm */ "Admob_MB_Loaded_M_Ecpm",
    /* 121 MediumBannerLoaded_L_Ecpm */ "Admob_MB_Loaded_L_Ecpm",
    /* 122 SmallBannerNoInventory_H_Ecpm */ "Admob_SB_NoInventory_H_Ecpm",
    /* 123 SmallBannerNoInventory_M_Ecpm */ "Admob_SB_NoInventory_M_Ecpm",
    /* 124 SmallBannerNoInventory_L_Ecpm */ "Admob_SB_NoInventory_L_Ecpm",
    /* 125 SmallAdaptiveBannerNoInventory_H_Ecpm */ "Admob_AB_NoInventory_H_Ecpm",
    /* 126 SmallAdaptiveBannerNoInventory_M_Ecpm */ "Admob_AB_NoInventory_M_Ecpm",
    /* 127 SmallAdaptiveBannerNoInventory_L_Ecpm */ "Admob_AB_NoInventory_L_Ecpm",
    /* 128 SmallSmartBannerNoInventory_H_Ecpm */ "Admob_SMB_NoInventory_H_Ecpm",
    /* 129 SmallSmartBannerNoInventory_M_Ecpm */ "Admob_SMB_NoInventory_M_Ecpm",
    /* 130 SmallSmartBannerNoInventory_L_Ecpm */ "Admob_SMB_NoInventory_L_Ecpm",
    /* 131 MediumBannerNoInventory_H_Ecpm */ "Admob_MB_NoInventory_H_Ecpm",
    /* 132 MediumBannerNoInventory_M_Ecpm */ "Admob_MB_NoInventory_M_Ecpm",
    /* 133 MediumBannerNoInventory_L_Ecpm */ "Admob_MB_NoInventory_L_Ecpm",
    /* 134 SmallBannerDisplayed_H_Ecpm */ "Admob_SB_Displayed_H_Ecpm",
    /* 135 SmallBannerDisplayed_M_Ecpm */ "Admob_SB_Displayed_M_Ecpm",
    /* 136 SmallBannerDisplayed_L_Ecpm */ "Admob_SB_Displayed_L_Ecpm",
    /* 137 SmallAdaptiveBannerDisplayed_H_Ecpm */ "Admob_AB_Displayed_H_Ecpm",
    /* 138 SmallAdaptiveBannerDisplayed_M_Ecpm */ "Admob_AB_Displayed_M_Ecpm",
    /* 139 SmallAdaptiveBannerDisplayed_L_Ecpm */ "Admob_AB_Displayed_L_Ecpm",
    /* 140 SmallSmartBannerDisplayed_H_Ecpm */ "Admob_SMB_Displayed_H_Ecpm",
    /* 141 SmallSmartBannerDisplayed_M_Ecpm */ "Admob_SMB_Displayed_M_Ecpm",
    /* 142 SmallSmartBannerDisplayed_L_Ecpm */ "Admob_SMB_Displayed_L_Ecpm",
    /* 143 MediumBannerDisplayed_H_Ecpm */ "Admob_MB_Displayed_H_Ecpm",
    /* 144 MediumBannerDisplayed_M_Ecpm */ "Admob_MB_Displayed_M_Ecpm",
    /* 145 MediumBannerDisplayed_L_Ecpm */ "Admob_MB_Displayed_L_Ecpm",
    /* 146 SmallBannerClicked */ "",
    /* 147 SmallAdaptiveBannerClicked */ "",
    /* 148 SmallSmartBannerClicked */ "",
    /* 149 MediumBannerClicked */ "",
    /* 150 SmallBannerClosed_H_Ecpm */ "",
    /* 151 SmallBannerClosed_M_Ecpm */ "",
    /* 152 SmallBannerClosed_L_Ecpm */ "",
    /* 153 SmallAdaptiveBannerClosed_H_Ecpm */ "",
    /* 154 SmallAdaptiveBannerClosed_M_Ecpm */ "",
    /* 155 SmallAdaptiveBannerClosed_L_Ecpm */ "",
    /* 156 SmallSmartBannerClosed_H_Ecpm */ "",
    /* 157 SmallSmartBannerClosed_M_Ecpm */ "",
    /* 158 SmallSmartBannerClosed_L_Ecpm */ "",
    /* 159 MediumBannerClosed_H_Ecpm */ "",
    /* 160 MediumBannerClosed_M_Ecpm */ "",
    /* 161 MediumBannerClosed_L_Ecpm */ "",
    /* 162 SmallBannerOflline */ "",
    /* 163 InterstialOffline */ "Admob_iad_ShowCall_Offline",
    /* 164 RewardOFline */ "",
    /* 165 AdapterNotReadyNoInternet */ "Adapter_Not_Ready_No_Internet",
    /* 166 offlineInit */ "Admob_Init_WithOutInternet",
}};

}  // namespace

// The range is tested while the value is still signed, because a negative one cast to size_t would
// become a huge index. 166 gives the last name, while 167 and -1 give an empty view, the same
// answer as a value with an empty entry such as 11. The view points at a string literal, so it
// stays valid for the whole run.
std::string_view AdmobGA_Helper::designEventName(std::int32_t value) {
    if (value < 0 || value >= static_cast<std::int32_t>(designEventNames.size())) return {};
    return designEventNames[static_cast<std::size_t>(value)];
}

// An empty name covers both a value outside the table and one meant to report nothing, so either
// ends here without reaching Constant.
void AdmobGA_Helper::GA_Log(AdmobGAEvents log) {
    const auto name = designEventName(static_cast<std::int32_t>(log));
    if (name.empty()) return;
    LogGAEvent(std::string(name));
}

// Takes a ready-made name, so the empty-name check of GA_Log does not apply to direct callers.
void AdmobGA_Helper::LogGAEvent(const std::string& log) { Constant::LogDesignEvent(log); }

// The static pointer is initialised once even if several threads arrive together. As the object is
// never deleted, the raw pointer held by the recorder and the `this` held by world hooks stay
// valid during shutdown. No destructor runs either, so syncing and closing the file is left to
// closeFile().
DesignEventLog& DesignEventLog::instance() {
    static DesignEventLog* log = new DesignEventLog();  // lives to the end of the process
    return *log;
}

// Registers record() only; no file is opened and no world followed. Those need writeTo() and
// follow().
void DesignEventLog::install() {
    DesignEventLog* log = &instance();
    Constant::setDesignEventRecorder([log](const std::string& name) { log->record(name); });
}

// Switches the log to another file, creating it if missing and appending if it exists. On failure
// `error` is set and the previous file, if any, stays in use; on success `error` is left
// untouched.
bool DesignEventLog::writeTo(const std::string& path, std::string& error) {
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no reader: it fails at once
    // instead. O_APPEND puts each write at the current end of the file, even if something else has
    // extended it.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    // The check runs on the open descriptor, not on the path, so it tests the very object that
    // would be written to.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "not a regular file (a device, a pipe or a socket)";
        return false;
    }
    // The lock is taken only once the new descriptor has passed, so record() is not held up by a
    // slow open and never sees a half-made switch.
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    // Clearing the old error matters: record() skips the file for as long as writeError_ is set.
    writeError_.clear();
    return true;
}

// Returns a copy made under the lock. The first failure stays readable, even after closeFile(),
// until writeTo() succeeds again.
std::string DesignEventLog::writeError() const {
    std::lock_guard lock(mutex_);
    return writeError_;
}

// Returns true when no write or sync error is pending, and sets `error` to the pending text, or to
// empty. With no file open it repeats the outcome already stored, so a second call gives the same
// answer as the first. Events recorded afterwards are kept in memory only.
bool DesignEventLog::closeFile(std::string& error) {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) {
        error = writeError_;
        return writeError_.empty();
    }
    // An earlier write error is kept rather than replaced by a sync error. EINVAL is let through
    // because fsync uses it for files that do not support syncing.
    if (writeError_.empty() && ::fsync(fd_) != 0 && errno != EINVAL)
        writeError_ = std::strerror(errno);
    ::close(fd_);
    // Marks the file as closed, so neither record() nor a later writeTo() touches a descriptor
    // number the system may have reused.
    fd_ = -1;
    error = writeError_;
    return writeError_.empty();
}

// Restarts the frame and time counters and ties them to this world. Events already kept are not
// dropped and retain their old stamps, so frame numbers can step back to 0 within the queue.
void DesignEventLog::follow(engine::World& world) {
    // A fresh token per world: the hook of an earlier world stops writing once replaced.
    auto token = std::make_shared<std::atomic<bool>>(true);
    {
        // The lock covers only the swap of followToken_. The hook reads its own captured token and
        // the atomics, so a frame never waits for a file write in record().
        std::lock_guard lock(mutex_);
        if (followToken_) followToken_->store(false);
        followToken_ = token;
    }
    frame_.store(0);
    time_.store(0);
    // The lambda shares ownership of its token, which therefore outlives its replacement here: the
    // old hook may still be called, but finds false and returns.
    world.addFrameBoundaryHook([this, token](double seconds) {
        if (!token->load()) return;
        frame_.fetch_add(1);
        // A separate load and store, not one atomic addition, so the sum relies on a single thread
        // running the hook.
        time_.store(time_.load() + seconds);
    });
}

// Keeps the event in memory whether or not the file write works. An event arriving after follow()
// but before the first frame boundary is stamped frame 0, time 0.
void DesignEventLog::record(const std::string& name) {
    Event e{name, frame_.load(), time_.load()};
    std::lock_guard lock(mutex_);
    // After one failed write the file gets nothing more until writeTo() opens one anew.
    if (fd_ >= 0 && writeError_.empty()) {
        // One write per line: a kill leaves whole lines behind.
        const std::string line = jsonLine(e) + '\n';
        std::size_t done = 0;
        // write() may accept only part of the line, so the loop goes on from `done`. With 60 bytes
        // to write and 40 accepted, the next call sends the last 20.
        while (done < line.size()) {
            const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
            // A signal that interrupts the call before anything is written is no failure; the same
            // bytes are tried again.
            if (n < 0 && errno == EINTR) continue;
            // Zero counts as a failure too, since retrying it could loop forever. errno is
            // meaningful only for a negative result, hence the fixed text otherwise.
            if (n <= 0) {
                writeError_ = n < 0 ? std::strerror(errno) : "nothing was written";
                break;
            }
            done += static_cast<std::size_t>(n);
        }
    }
    // The move must come after jsonLine(e), which still needs the name.
    events_.push_back(std::move(e));
    // Each call adds one event, so dropping one is enough to hold the queue at kKept. first_
    // counts the dropped ones and is thus the running number of the oldest event still held.
    if (events_.size() > kKept) {
        events_.pop_front();
        ++first_;
    }
}

// Copies the queue, oldest first, so the caller can walk the result while other threads keep
// recording.
std::vector<DesignEventLog::Event> DesignEventLog::events() const {
    std::lock_guard lock(mutex_);
    return {events_.begin(), events_.end()};
}

// Reads from a running number that still holds after old events are dropped. With first_ 3 and
// five events held (3 to 7), since(5) skips two and returns 5 to 7. since(1) starts at 3, and
// out.first being above the request shows that events 1 and 2 are gone.
DesignEventLog::Since DesignEventLog::since(std::size_t from) const {
    std::lock_guard lock(mutex_);
    Since out;
    out.first = std::max(from, first_);
    // Capped at the queue size, so a number past the end gives an empty list: since(20) in that
    // case would skip 17, cut to 5.
    const std::size_t skip = std::min(out.first - first_, events_.size());
    out.events.assign(events_.begin() + static_cast<std::ptrdiff_t>(skip), events_.end());
    return out;
}

// Returns the last `count` events, oldest first. The cap keeps the start iterator inside the queue
// when more are asked for than are held.
std::vector<DesignEventLog::Event> DesignEventLog::recent(std::size_t count) const {
    std::lock_guard lock(mutex_);
    const std::size_t n = std::min(count, events_.size());
    return {events_.end() - static_cast<std::ptrdiff_t>(n), events_.end()};
}

// Counts the events held now, not all those recorded; first_ plus this is the number the next
// event will get.
std::size_t DesignEventLog::size() const {
    std::lock_guard lock(mutex_);
    return events_.size();
}

// Numbering restarts at 0, so a position saved for since() before this call no longer matches. The
// file, its error and the frame counters are untouched.
void DesignEventLog::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
    first_ = 0;
}

std::string DesignEventLog::jsonLine(const Event& e) {
    std::string name;
    for (char c : e.name) {
        if (c == '"' || c == '\\') {
            name += '\\';
            name += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // Six characters and the terminating zero fit in the eight bytes.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            name += buf;
        } else {
            name += c;
        }
    }
    char time[32];
    std::snprintf(time, sizeof time, "%.4f", e.time);
    return "{\"name\":\"" + name + "\",\"frame\":" + std::to_string(e.frame) + ",\"time\":" + time +
           "}";
}
