#include "platform/window/ads_overlay.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "imgui.h"
#include "platform/ads_sdk.h"
#include "platform/window/screen_ui.h"

namespace engine::window {

namespace {

// A phone 1080 pixels wide is about 411 density-independent units wide.
constexpr float kPhoneWidthDp = 411.0f;

const char* formatTitle(AdFormat f) {
    switch (f) {
        case AdFormat::Interstitial:
            return "Interstitial";
        case AdFormat::Rewarded:
            return "Rewarded video";
        case AdFormat::RewardedInterstitial:
            return "Rewarded interstitial";
        case AdFormat::AppOpen:
            return "App-open ad";
        case AdFormat::Banner:
            return "Banner";
    }
    return "Ad";
}

constexpr ImGuiWindowFlags kPlain = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                    ImGuiWindowFlags_NoSavedSettings |
                                    ImGuiWindowFlags_NoFocusOnAppearing;

void centredText(const ScreenUi& ui, const char* text, float px) {
    ImFont* font = ui.fontFor(px);
    ImGui::PushFont(font);
    ImGui::SetWindowFontScale(px / font->FontSize);
    const float w = ImGui::CalcTextSize(text).x;
    ImGui::SetCursorPosX(std::max((ImGui::GetWindowWidth() - w) * 0.5f, 0.0f));
    ImGui::TextUnformatted(text);
    ImGui::SetWindowFontScale(1);
    ImGui::PopFont();
}

bool centredButton(const char* label, float width, float height) {
    ImGui::SetCursorPosX((ImGui::GetWindowWidth() - width) * 0.5f);
    return ImGui::Button(label, ImVec2(width, height));
}

}  // namespace

std::string AdsOverlay::tierOf(const std::string& unitId) const {
    if (auto it = unitTiers_.find(unitId); it != unitTiers_.end()) return it->second;
    std::string s = unitId;
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* t : {"high", "medium", "low"})
        if (s.find(t) != std::string::npos) return t;
    return {};
}

AdsOverlay::Rect AdsOverlay::bannerRect(const BannerInfo& b, float width, float height) {
    const float dp = width / kPhoneWidthDp;
    const float w =
        b.size.width > 0 ? std::min(static_cast<float>(b.size.width) * dp, width) : width;
    const float h = std::min(static_cast<float>(std::max(b.size.height, 1)) * dp, height);
    float x = (width - w) * 0.5f, y = 0;
    switch (b.position) {
        case AdPosition::Top:
            break;
        case AdPosition::Bottom:
            y = height - h;
            break;
        case AdPosition::TopLeft:
            x = 0;
            break;
        case AdPosition::TopRight:
            x = width - w;
            break;
        case AdPosition::BottomLeft:
            x = 0, y = height - h;
            break;
        case AdPosition::BottomRight:
            x = width - w, y = height - h;
            break;
        case AdPosition::Center:
            y = (height - h) * 0.5f;
            break;
    }
    return {x, y, x + w, y + h};
}

AdNetwork* AdsOverlay::network(World& world) const {
    // Only a network the game has brought up; drawing must not create one.
    return world.services().find<AdNetwork>();
}

void AdsOverlay::attach(World& world, bool person, std::map<std::string, std::string> unitTiers) {
    person_ = person;
    unitTiers_ = std::move(unitTiers);
    if (AdNetwork* n = network(world); n && person_) n->setAutoClose(false);
}

void AdsOverlay::beforeFrame(World& world) {
    AdNetwork* n = network(world);
    if (!n || !person_) return;
    // The network may have come up during the last frame (the ads manager starts it).
    n->setAutoClose(false);
    if (auto ad = n->adOnScreen(); ad && AdNetwork::rewardsWhenWatched(ad->format) &&
                                   AdNetwork::watchedToEnd(ad->format, ad->secondsOnScreen))
        n->closeAdOnScreen();  // watched to the end: the reward is earned
}

void AdsOverlay::draw(World& world, ScreenUi& ui, ScreenArea phone, float windowWidth,
                      float windowHeight) {
    const float width = phone.w, height = phone.h;
    lines_.clear();
    capturing_ = ImGui::GetIO().WantCaptureMouse;
    AdNetwork* n = network(world);
    if (!n) return;
    const float scale = std::min(width / 540.0f, height / 960.0f);
    const float px = 18 * scale;  // body text

    int index = 0;
    for (const BannerInfo& b : n->banners()) {
        if (!b.visible || !b.loaded) continue;
        const Rect r = bannerRect(b, width, height);
        const float x = phone.x + r.x0, y = phone.y + r.y0, w = r.x1 - r.x0, h = r.y1 - r.y0;
        char name[32];
        std::snprintf(name, sizeof name, "##banner%d", index++);
        ImGui::SetNextWindowPos(ImVec2(x, y));
        ImGui::SetNextWindowSize(ImVec2(w, h));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.96f, 0.96f, 0.93f, 1));
        ImGui::Begin(name, nullptr, kPlain);
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->AddRect(ImVec2(x, y), ImVec2(x + w, y + h), IM_COL32(120, 120, 110, 255));
        list->AddRectFilled(ImVec2(x + 4, y + 4), ImVec2(x + 4 + 22 * scale, y + 4 + 14 * scale),
                            IM_COL32(250, 190, 40, 255), 3);
        char text[96];
        std::snprintf(text, sizeof text, "Ad %dx%d %s", b.size.width, b.size.height,
                      tierOf(b.unitId).c_str());
        ui.drawText(list, text, {0.2f, 0.2f, 0.22f, 1}, std::min(h * 0.45f, 22 * scale), x, y,
                    x + w, y + h, false);
        ImGui::SetCursorPos(ImVec2(0, 0));
        if (ImGui::InvisibleButton("##click", ImVec2(w, h)) && person_) n->clickBanner(b.unitId);
        ImGui::End();
        ImGui::PopStyleColor();
        ImGui::PopStyleVar(2);
        lines_.push_back(std::string("banner ") + adPositionName(b.position) + " " +
                         std::to_string(b.size.width) + "x" + std::to_string(b.size.height) + " " +
                         b.unitId);
    }

    auto dim = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(windowWidth, windowHeight));
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0.6f));
        ImGui::Begin("##dim", nullptr, kPlain | ImGuiWindowFlags_NoBringToFrontOnFocus);
        ImGui::End();
        ImGui::PopStyleColor();
    };
    auto card = [&](const char* name, float w, float h) {
        ImGui::SetNextWindowPos(
            ImVec2(phone.x + (width - w) * 0.5f, phone.y + (height - h) * 0.5f));
        ImGui::SetNextWindowSize(ImVec2(w, h));
        ImGui::SetNextWindowFocus();
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(16 * scale, 16 * scale));
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.13f, 0.15f, 0.21f, 1));
        ImGui::Begin(name, nullptr, kPlain);
        // A coloured band across the top of the card, as ad creatives have.
        const ImVec2 p = ImGui::GetWindowPos();
        ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + w, p.y + 8 * scale),
                                                  IM_COL32(250, 190, 40, 255), 12,
                                                  ImDrawFlags_RoundCornersTop);
    };
    auto endCard = [] {
        ImGui::End();
        ImGui::PopStyleColor();
        ImGui::PopStyleVar();
    };

    if (auto ad = n->adOnScreen()) {
        const double total = AdNetwork::fullScreenSeconds(ad->format);
        const double left = std::max(total - ad->secondsOnScreen, 0.0);
        const int seconds = static_cast<int>(std::ceil(left - 1e-9));
        const std::string tier = tierOf(ad->unitId);
        dim();
        card("##adcard", width * 0.86f, height * 0.46f);
        ImGui::Dummy(ImVec2(1, 10 * scale));
        centredText(ui, "ADVERTISEMENT", 1.1f * px);
        ImGui::Dummy(ImVec2(1, 10 * scale));
        centredText(ui, formatTitle(ad->format), 1.6f * px);
        ImGui::Dummy(ImVec2(1, 6 * scale));
        const std::string tierLine = tier.empty() ? "unit " + ad->unitId : tier + " eCPM tier";
        centredText(ui, tierLine.c_str(), 1.1f * px);
        ImGui::Dummy(ImVec2(1, 24 * scale));
        char count[48];
        if (AdNetwork::rewardsWhenWatched(ad->format))
            std::snprintf(count, sizeof count, seconds > 0 ? "Reward in %d" : "Reward earned",
                          seconds);
        else
            std::snprintf(count, sizeof count, seconds > 0 ? "%d" : "You can close the ad",
                          seconds);
        centredText(ui, count, (seconds > 0 ? 3.0f : 1.4f) * px);
        ImGui::Dummy(ImVec2(1, 24 * scale));
        // A rewarded ad may be skipped at any time, without the reward; the others can be closed
        // once their countdown has run.
        const bool closable =
            person_ && (AdNetwork::rewardsWhenWatched(ad->format) || seconds == 0);
        const char* label = AdNetwork::rewardsWhenWatched(ad->format) && seconds > 0
                                ? "Skip (no reward)"
                                : "Close  X";
        if (!closable) ImGui::BeginDisabled();
        if (centredButton(label, 200 * scale, 44 * scale) && closable) n->closeAdOnScreen();
        if (!closable) ImGui::EndDisabled();
        endCard();
        char line[160];
        std::snprintf(line, sizeof line, "fullscreen %s tier=%s left=%d unit=%s",
                      adFormatName(ad->format), tier.empty() ? "-" : tier.c_str(), seconds,
                      ad->unitId.c_str());
        lines_.push_back(line);
        capturing_ = true;
    } else if (n->consentFormOnScreen()) {
        dim();
        card("##consent", width * 0.86f, height * 0.4f);
        ImGui::Dummy(ImVec2(1, 8 * scale));
        centredText(ui, "Your privacy", 1.5f * px);
        ImGui::Dummy(ImVec2(1, 10 * scale));
        ImGui::PushFont(ui.fontFor(px));
        ImGui::SetWindowFontScale(px / ui.fontFor(px)->FontSize);
        ImGui::PushTextWrapPos(ImGui::GetWindowWidth() - 16 * scale);
        ImGui::TextUnformatted(
            "This game and its advertising partners would like to use data from this device to "
            "show ads that suit you and to measure them. You can change your choice later in the "
            "settings.");
        ImGui::PopTextWrapPos();
        ImGui::SetWindowFontScale(1);
        ImGui::PopFont();
        ImGui::Dummy(ImVec2(1, 24 * scale));
        if (!person_) ImGui::BeginDisabled();
        if (centredButton("Consent", 200 * scale, 44 * scale) && person_) n->closeAdOnScreen();
        if (!person_) ImGui::EndDisabled();
        endCard();
        lines_.push_back("consent form");
        capturing_ = true;
    }
}

}  // namespace engine::window
