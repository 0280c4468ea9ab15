/*
 * Steps a format down its tiers and keeps its loads from overlapping. A load request leaves its
 * entry in the list of the tier below, and stepDown() selects that tier before firing the list,
 * because the entries ask whichever tier is current. claimLoad() turns a load away while the
 * status is Loading.
 */
#include "ads/waterfall.h"

FallbackList* FallbackLadder::pendingListOf(AdTier tier) const {
    switch (tier) {
        case AdTier::High:
            return &medium;
        case AdTier::Medium:
            return &low;
        case AdTier::Low:
            break;
    }
    return nullptr;
}

void FallbackLadder::addPending(AdTier tier, const FallbackList::Entry& entry) const {
    if (auto* list = pendingListOf(tier)) list->add(entry);
}

void FallbackLadder::movePending(AdTier tier, const FallbackList::Entry& entry) const {
    if (tier == AdTier::High) low.remove(entry);
    if (tier == AdTier::Medium) medium.remove(entry);
    addPending(tier, entry);
}

void FallbackLadder::withdrawPending(AdTier tier, const FallbackList::Entry& entry) const {
    if (auto* list = pendingListOf(tier)) list->remove(entry);
}

void FallbackLadder::stepDown(AdTier failed, bool lowStays) const {
    if (failed == AdTier::Low) {
        if (!lowStays) ladder.setOnly(AdTier::High);
        return;
    }
    const AdTier next = tierBelow(failed);
    ladder.setOnly(next);
    (next == AdTier::Medium ? medium : low).fire();
}

bool Waterfall::currentCanShow() const {
    // The local copy keeps the ad alive between the null check and canShow() if the slot is
    // replaced meanwhile.
    const auto ad = slot(current()).load();
    return ad && ad->canShow();
}

bool Waterfall::claimLoad() {
    // A failed exchange refreshes `seen`, so a thread that lost the race to another claim sees
    // Loading and returns false.
    AdLoadingStatus seen = status_.load();
    do {
        if (seen == AdLoadingStatus::Loading) return false;
    } while (!status_.compare_exchange_weak(seen, AdLoadingStatus::Loading));
    return true;
}

void Waterfall::requestAd(engine::AdsSdk& sdk, AdTier tier,
                          engine::AdsSdk::LoadCompletion done) const {
    sdk.load(format_, unit(tier), engine::AdRequest{}, std::move(done));
}
