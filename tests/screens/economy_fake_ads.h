// A stand-in ads facade for the economy tests: readiness is set by the test, every show request
// is recorded with the game time it came at, and a pending reward can be paid out on demand.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "ads/mediation_handler.h"

class EconomyFakeAds : public Corvane_MediationHandler {
public:
    bool rewardedReady = false;
    bool rewardedInterstitialReady = false;
    bool interstitialReady = false;
    bool throwOnShow = false;

    struct Call {
        std::string what;
        double time;
    };
    std::vector<Call> calls;
    RewardUserDelegate pending;

    // The user earned the reward of the last rewarded show.
    void earnReward() {
        if (pending) pending();
    }

    bool IsRewardedAdReady() override { return rewardedReady; }
    bool IsRewardedInterstitialAdReady() override { return rewardedInterstitialReady; }
    bool IsMediumBannerReady() override { return false; }
    bool IsSmallBannerReady() override { return false; }
    bool IsSmallAdaptiveBannerReady() override { return false; }
    bool IsSmallSmartBannerReady() override { return false; }
    bool IsInterstitialAdReady() override { return interstitialReady; }
    void LoadSmallBanner() override {}
    void LoadMediumBanner() override {}
    void LoadSmallAdaptiveBanner() override {}
    void LoadInterstitial() override {}
    void LoadRewardedVideo() override {}
    void LoadRewardedInterstitial() override {}
    void ShowInterstitial() override { record("interstitial"); }
    void ShowSmallBanner(BannerPosition) override {}
    void ShowSmallAdaptiveBanner(BannerPosition) override {}
    void ShowSmallSmartBanner(BannerPosition) override {}
    void ShowMediumBanner(BannerPosition) override {}
    void HideSmallBannerEvent() override {}
    void HideSmallAdaptiveBannerEvent() override {}
    void HideSmallSmartBannerEvent() override {}
    void HideMediumBannerEvent() override {}
    void ShowRewardedVideo(RewardUserDelegate d) override {
        pending = std::move(d);
        record("rewarded");
    }
    void ShowRewardedInterstitialAd(RewardUserDelegate d) override {
        pending = std::move(d);
        record("rewarded_interstitial");
    }
    bool IsMediumBannerBeingDisplayed() override { return false; }

private:
    void record(const std::string& what) {
        calls.push_back({what, world().time().time()});
        if (throwOnShow) throw std::runtime_error("ad network failure");
    }
};
