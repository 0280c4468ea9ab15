/*
 * Draws the simulated ad network's banners, full-screen ads and consent form over the phone's
 * screen, and passes presses back to the network. draw() rebuilds its output from the network's
 * state: the note lines, the texts, the pressable rectangles and the covering flag. pointerDown()
 * and pointerUp() then work on what the last draw() left behind, so a press is judged by what the
 * player saw. beforeFrame() runs ahead of that and closes a rewarded ad that was watched to its
 * end. The network is looked up afresh each time, and without one there is nothing to draw or
 * press.
 */
#include "platform/window/ads_overlay.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/ad_network.h"
#include "platform/window/screen_ui.h"

namespace engine::window {

namespace {

// A phone 1080 pixels wide is about 411 density-independent units wide.
constexpr float kPhoneWidthDp = 411.0f;

// The made-up advertisers of the simulated network: a unit always shows the same one.
struct Creative {
    const char* title;
    const char* line;
    // The full-screen ad paints its background in this colour, and hidesScreen() answers true only
    // while the alpha is 1.
    Color color;
};
// Hashes the id with h * 31 + c and takes the remainder by the table's length, so the choice needs
// no stored state: "a" is 97, and 97 % 4 = 1 picks the second entry. An empty id hashes to 0 and
// gets the first. The sum is unsigned, so a long id just wraps. Adding or reordering entries
// changes which advertiser a unit shows.
const Creative& creativeFor(const std::string& unitId) {
    static const Creative creatives[] = {
        {"Gem Blast Saga", "Match 3 and win!", {0.86f, 0.24f, 0.52f, 1}},
        {"Tiny Farm Tycoon", "Build your dream farm", {0.28f, 0.68f, 0.30f, 1}},
        {"Rocket Racers", "Race friends online", {0.22f, 0.48f, 0.92f, 1}},
        {"Word Garden", "Relax with words", {0.95f, 0.60f, 0.16f, 1}},
    };
    std::size_t h = 0;
    for (unsigned char c : unitId) h = h * 31 + c;
    return creatives[h % std::size(creatives)];
}

const Color kWhite{1, 1, 1, 1};
const Color kInk{0.13f, 0.14f, 0.17f, 1};
const Color kMuted{0.45f, 0.47f, 0.52f, 1};
const Color kInstall{0.18f, 0.70f, 0.35f, 1};

void adBadge(Canvas2D& c, float x, float y, float s) {
    const Rect2 r{x, y, x + 34 * s, y + 20 * s};
    c.rect(r, {0.98f, 0.76f, 0.15f, 1}, 4 * s);
    drawTextInBox(c, "Ad", kInk, 15 * s, r, 0);
}

void stars(Canvas2D& c, float cx, float cy, float s) {
    drawTextInBox(c, "\u2605\u2605\u2605\u2605\u2605", {0.98f, 0.72f, 0.10f, 1}, 22 * s,
                  {cx - 80 * s, cy - 14 * s, cx + 80 * s, cy + 14 * s}, 0);
}

}  // namespace

// The application's own entry wins and is matched on the exact id. Otherwise the lower-cased id is
// searched for each word anywhere inside it, in the order high, medium, low: "Banner_HIGH_low"
// gives "high", and "flowers" gives "low" because it contains those letters.
std::string AdsOverlay::tierOf(const std::string& unitId) const {
    if (auto it = unitTiers_.find(unitId); it != unitTiers_.end()) return it->second;
    std::string s = unitId;
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* t : {"high", "medium", "low"})
        if (s.find(t) != std::string::npos) return t;
    return {};
}

// Works relative to a screen whose corner is (0, 0); draw() adds the phone's offset. On 1080 x
// 1920 one unit is 1080 / 411 = 2.63 pixels, so a 320 x 50 banner is about 841 x 131 and at Bottom
// starts at x = 120, y = 1789.
AdsOverlay::Rect AdsOverlay::bannerRect(const BannerInfo& b, float width, float height) {
    const float dp = width / kPhoneWidthDp;
    // A width of zero or less means the full screen width, and a wider banner is cut to the
    // screen.
    const float w =
        b.size.width > 0 ? std::min(static_cast<float>(b.size.width) * dp, width) : width;
    // The height is raised to at least one unit, so the rectangle never turns empty or upside down
    // on a screen with a positive size.
    const float h = std::min(static_cast<float>(std::max(b.size.height, 1)) * dp, height);
    // Centred along the top is the starting point; each case below changes only the coordinate
    // that differs from it.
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
    // Without a person the network's auto-close setting is left as it was, both here and in
    // beforeFrame().
    person_ = person;
    unitTiers_ = std::move(unitTiers);
    if (AdNetwork* n = network(world); n && person_) n->setAutoClose(false);
}

void AdsOverlay::beforeFrame(World& world) {
    AdNetwork* n = network(world);
    if (!n || !person_) return;
    // The network may have come up during the last frame (the ads manager starts it).
    n->setAutoClose(false);
    // Only formats that pay a reward are closed here. Other full-screen ads stay up after their
    // countdown until the player presses the close button.
    if (auto ad = n->adOnScreen(); ad && AdNetwork::rewardsWhenWatched(ad->format) &&
                                   AdNetwork::watchedToEnd(ad->format, ad->secondsOnScreen))
        n->closeAdOnScreen();  // watched to the end: the reward is earned
}

// Appends to lines_ and shown_ together, so the same index in both means the same item. The
// rectangle is rounded outwards to whole pixels, which keeps the item fully inside it: 10.4 to
// 20.2 is written as 10 and 21. The unrounded rectangle goes into shown_.
void AdsOverlay::note(const std::string& what, const Rect2& r, bool fullScreen) {
    char rect[96];
    std::snprintf(rect, sizeof rect, " rect %d %d %d %d", static_cast<int>(std::floor(r.x0)),
                  static_cast<int>(std::floor(r.y0)), static_cast<int>(std::ceil(r.x1)),
                  static_cast<int>(std::ceil(r.y1)));
    lines_.push_back(what + rect);
    shown_.push_back({fullScreen, r});
}

// Asks the network directly instead of reading covering_, which still describes the previous frame
// when this is called. The consent form does not count, since its dimmed backdrop lets the game
// show through.
bool AdsOverlay::hidesScreen(World& world) {
    const auto* n = world.services().find<AdNetwork>();
    if (!n) return false;
    // The full-screen card's background is the creative's colour, which is opaque.
    const auto ad = n->adOnScreen();
    return ad && creativeFor(ad->unitId).color.a >= 1.0f;
}

// Only remembers which target was hit; the action waits for pointerUp(). The list is walked
// backwards so that a target added later, and so drawn on top, wins over one below it: the consent
// button comes after the banners.
bool AdsOverlay::pointerDown(float x, float y) {
    armed_.reset();
    for (auto it = targets_.rbegin(); it != targets_.rend(); ++it)
        if (it->rect.contains(x, y)) {
            // A copy, because the next draw() clears targets_ while the pointer may still be down.
            armed_ = *it;
            break;
        }
    // While something covers the screen every press is taken, even one that hits no button, so
    // that it does not reach the game underneath.
    return covering_ || armed_.has_value();
}

// Acts only if the pointer comes up inside the rectangle it went down in, so sliding off a button
// before letting go cancels the press. The rectangle is the one from the time of the press, even
// if the layout has changed since.
void AdsOverlay::pointerUp(World& world, float x, float y) {
    std::optional<Target> armed = std::move(armed_);
    // A moved-from optional still holds a value, so it has to be emptied explicitly or the same
    // press could act again.
    armed_.reset();
    AdNetwork* n = network(world);
    // Banner targets are registered even with nobody at the window, so person_ is tested here as
    // well to keep such a press from counting as a click.
    if (!armed || !n || !person_ || !armed->rect.contains(x, y)) return;
    switch (armed->kind) {
        case Target::Kind::Close:
        case Target::Kind::Consent:
            n->closeAdOnScreen();
            break;
        case Target::Kind::Banner:
            n->clickBanner(armed->unitId);
            break;
    }
}

// Records the string before drawing it, which is how texts() comes to know it. Text sent straight
// to drawTextInBox() is not recorded.
void AdsOverlay::text(Canvas2D& c, const std::string& s, Color color, float px, const Rect2& box,
                      float outline) {
    texts_.push_back(s);
    drawTextInBox(c, s, color, px, box, outline);
}

// Banners are drawn first, and only when no full-screen ad is up; then comes either the ad or,
// failing that, the consent form. The order in which targets are pushed matters to pointerDown().
void AdsOverlay::draw(World& world, Canvas2D& c, ScreenArea phone, double seconds) {
    // Cleared before the network is looked up, so that if it is gone the early return leaves
    // nothing pressable, no notes and no captured pointer.
    lines_.clear();
    shown_.clear();
    texts_.clear();
    targets_.clear();
    covering_ = false;
    AdNetwork* n = network(world);
    if (!n) return;
    const float width = phone.w, height = phone.h;
    // One layout unit in pixels, for a design of 540 x 960. The tighter side decides, so nothing
    // is stretched: 1080 x 1920 gives 2, while 1080 x 1200 gives 1.25.
    const float s = std::min(width / 540.0f, height / 960.0f);
    const Rect2 screen{phone.x, phone.y, phone.x + width, phone.y + height};
    const auto ad = n->adOnScreen();

    // A full-screen ad covers everything: the banners hide while it is up and come back after.
    if (!ad) {
        for (const BannerInfo& b : n->banners()) {
            if (!b.visible || !b.loaded) continue;
            const Rect br = bannerRect(b, width, height);
            const Rect2 r{phone.x + br.x0, phone.y + br.y0, phone.x + br.x1, phone.y + br.y1};
            const Creative& cr = creativeFor(b.unitId);
            // The shape picks the layout: a 300 x 250 banner is taller than half its width and
            // gets the picture card, whereas a 320 x 50 one gets the strip with a small icon.
            const bool tall = r.height() > r.width() * 0.5f;
            c.rect(r, {0.99f, 0.99f, 0.98f, 1}, {0.93f, 0.93f, 0.91f, 1}, 0);
            // The separating line at the bottom edge is kept at least one pixel thick, or it would
            // fade away on a small window.
            c.rect({r.x0, r.y1 - std::max(s, 1.0f), r.x1, r.y1}, {0, 0, 0, 0.18f}, 0);
            adBadge(c, r.x0 + 4 * s, r.y0 + 4 * s, s * (tall ? 1.0f : 0.8f));
            if (tall) {
                // The medium rectangle: a picture, the title, the stars and an install button.
                const Rect2 pic{r.x0 + 12 * s, r.y0 + 30 * s, r.x1 - 12 * s,
                                r.y0 + r.height() * 0.55f};
                c.rect(pic, creativeFor(b.unitId).color, shade(cr.color), 10 * s);
                text(c, cr.title, kWhite, 34 * s, pic.inset(10 * s), 0.05f);
                text(c, cr.line, kInk, 20 * s, {r.x0, pic.y1 + 6 * s, r.x1, pic.y1 + 34 * s}, 0);
                stars(c, (r.x0 + r.x1) * 0.5f, pic.y1 + 48 * s, s);
                const Rect2 install{r.x0 + r.width() * 0.2f, r.y1 - 44 * s, r.x1 - r.width() * 0.2f,
                                    r.y1 - 12 * s};
                c.rect(install, kInstall, 16 * s);
                text(c, "INSTALL", kWhite, 20 * s, install, 0);
            } else {
                const float h = r.height();
                // The icon starts to the right of the badge, which is drawn at 0.8 scale here: it
                // ends at 4 + 34 * 0.8 = 31.2 units and the icon begins at 35.2. Insets of 14%
                // above and below leave 72% of the height, equal to the width, so the icon is
                // square.
                const Rect2 icon{r.x0 + 44 * s * 0.8f, r.y0 + h * 0.14f,
                                 r.x0 + 44 * s * 0.8f + h * 0.72f, r.y1 - h * 0.14f};
                c.rect(icon, cr.color, h * 0.16f);
                const Rect2 install{r.x1 - h * 1.9f, r.y0 + h * 0.22f, r.x1 - h * 0.2f,
                                    r.y1 - h * 0.22f};
                c.rect(install, kInstall, install.height() * 0.5f);
                text(c, "INSTALL", kWhite, h * 0.36f, install, 0);
                text(c, cr.title, kInk, h * 0.36f,
                     {icon.x1 + 6 * s, r.y0, install.x0 - 6 * s, r.y1}, 0);
            }
            // The whole banner is pressable, not just its install button.
            targets_.push_back({Target::Kind::Banner, r, b.unitId});
            note(std::string("banner ") + adPositionName(b.position) + " " +
                     std::to_string(b.size.width) + "x" + std::to_string(b.size.height) + " " +
                     b.unitId,
                 r, false);
        }
    }

    if (ad) {
        covering_ = true;
        const double total = AdNetwork::fullScreenSeconds(ad->format);
        const double left = std::max(total - ad->secondsOnScreen, 0.0);
        // Rounded up, so 17.5 seconds left shows 18 and zero appears only when the time is really
        // over. The tiny subtraction keeps a rounding error such as 3.0000000001 from showing as
        // 4.
        const int secondsLeft = static_cast<int>(std::ceil(left - 1e-9));
        const bool rewarded = AdNetwork::rewardsWhenWatched(ad->format);
        const Creative& cr = creativeFor(ad->unitId);
        // The whole screen: the advertiser's colour fading to dark, a big card in the middle.
        c.rect(screen, lighten(cr.color, 0.1f), shade(cr.color, 0.35f), 0);
        // Swings between 0.97 and 1.03 about every 1.6 seconds. The title, line and stars are
        // placed from the icon's lower edge and so move slightly with it.
        const float pulse = 1.0f + 0.03f * static_cast<float>(std::sin(seconds * 4.0));
        const float cx = (screen.x0 + screen.x1) * 0.5f;
        const Rect2 icon = Rect2{cx - 90 * s, screen.y0 + height * 0.22f, cx + 90 * s,
                                 screen.y0 + height * 0.22f + 180 * s}
                               .scaled(pulse);
        c.rect(icon.offset(0, 8 * s), {0, 0, 0, 0.3f}, {0, 0, 0, 0.3f}, 40 * s, 24 * s);
        c.rect(icon, kWhite, {0.92f, 0.92f, 0.95f, 1}, 40 * s);
        c.rect(icon.inset(14 * s), cr.color, shade(cr.color, 0.7f), 28 * s);
        text(c, std::string(1, cr.title[0]), kWhite, 110 * s, icon, 0.06f);
        text(c, cr.title, kWhite, 44 * s,
             {screen.x0 + 20 * s, icon.y1 + 30 * s, screen.x1 - 20 * s, icon.y1 + 90 * s}, 0.06f);
        text(c, cr.line, {1, 1, 1, 0.85f}, 26 * s,
             {screen.x0, icon.y1 + 95 * s, screen.x1, icon.y1 + 130 * s}, 0);
        stars(c, cx, icon.y1 + 160 * s, s * 1.3f);
        const Rect2 install{cx - 150 * s, screen.y1 - height * 0.2f, cx + 150 * s,
                            screen.y1 - height * 0.2f + 64 * s};
        c.rect(install.offset(0, 5 * s), shade(kInstall, 0.6f), 32 * s);
        c.rect(install, lighten(kInstall, 0.15f), kInstall, 32 * s);
        text(c, "INSTALL NOW", kWhite, 30 * s, install, 0.04f);
        adBadge(c, screen.x0 + 14 * s, screen.y0 + 14 * s, s * 1.2f);
        if (rewarded) {
            char reward[48];
            // "Reward earned" has no placeholder; printf-style functions ignore the surplus
            // argument.
            std::snprintf(reward, sizeof reward,
                          secondsLeft > 0 ? "Reward in %d s" : "Reward earned", secondsLeft);
            const Rect2 pill{cx - 110 * s, screen.y0 + 14 * s, cx + 110 * s, screen.y0 + 50 * s};
            c.rect(pill, {0, 0, 0, 0.45f}, pill.height() * 0.5f);
            text(c, reward, kWhite, 22 * s, pill, 0);
        }
        // The close button, top right: a countdown ring that is not pressable yet, then a white
        // X. A rewarded ad may be skipped at any time, without the reward.
        const bool closable = rewarded || secondsLeft == 0;
        const float r = 24 * s;
        const float bx = screen.x1 - r - 14 * s, by = screen.y0 + r + 14 * s;
        // The pressable square reaches 1.4 times the disc's radius each way, so a press just
        // beside the small button still counts. At 33.6 units it stays inside the 38 units between
        // the centre and the screen's edge.
        const Rect2 closeRect{bx - r * 1.4f, by - r * 1.4f, bx + r * 1.4f, by + r * 1.4f};
        if (closable) {
            c.disc(bx, by + 3 * s, r, {0, 0, 0, 0.35f});
            c.disc(bx, by, r, kWhite);
            text(c, "\u2715", kInk, 30 * s, {bx - r, by - r, bx + r, by + r}, 0);
            // Registered only once the ad may be closed, so a press on the countdown is swallowed
            // without effect.
            if (person_) targets_.push_back({Target::Kind::Close, closeRect, {}});
        } else {
            c.disc(bx, by, r, {0, 0, 0, 0.35f});
            text(c, std::to_string(secondsLeft), {1, 1, 1, 0.7f}, 26 * s,
                 {bx - r, by - r, bx + r, by + r}, 0);
        }
        if (rewarded && secondsLeft > 0)
            text(c, "Skip: no reward", {1, 1, 1, 0.7f}, 16 * s,
                 {bx - 90 * s, by + r + 2 * s, bx + r, by + r + 24 * s}, 0);
        char line[160];
        // The string returned by tierOf() is a temporary that lives until the end of this whole
        // statement, so its c_str() is valid during the call but must not be stored for later.
        std::snprintf(line, sizeof line, "fullscreen %s tier=%s left=%d unit=%s closable=%d",
                      adFormatName(ad->format),
                      tierOf(ad->unitId).empty() ? "-" : tierOf(ad->unitId).c_str(), secondsLeft,
                      ad->unitId.c_str(), closable ? 1 : 0);
        note(line, screen, true);
    } else if (n->consentFormOnScreen()) {
        // Set although the backdrop is see-through: the pointer is captured even though the game
        // is still visible and drawn.
        covering_ = true;
        c.rect(screen, {0, 0, 0, 0.6f}, 0);
        const Rect2 card{screen.x0 + width * 0.07f, screen.y0 + height * 0.28f,
                         screen.x1 - width * 0.07f, screen.y0 + height * 0.72f};
        c.rect(card.offset(0, 10 * s), {0, 0, 0, 0.35f}, {0, 0, 0, 0.35f}, 24 * s, 30 * s);
        c.rect(card, kWhite, {0.95f, 0.95f, 0.97f, 1}, 24 * s);
        text(c, "Your privacy", kInk, 36 * s,
             {card.x0, card.y0 + 20 * s, card.x1, card.y0 + 70 * s}, 0);
        const char* body[] = {"This game and its advertising partners",
                              "would like to use data from this device",
                              "to show ads that suit you and to measure",
                              "them. You can change your choice later", "in the settings."};
        float y = card.y0 + 90 * s;
        for (const char* l : body) {
            text(c, l, kMuted, 19 * s, {card.x0 + 16 * s, y, card.x1 - 16 * s, y + 26 * s}, 0);
            y += 28 * s;
        }
        const Rect2 ok{card.x0 + card.width() * 0.2f, card.y1 - 80 * s,
                       card.x1 - card.width() * 0.2f, card.y1 - 24 * s};
        // With nobody there to press it, the button is drawn half transparent and no target is
        // registered for it.
        c.rect(ok, {0.25f, 0.55f, 0.98f, person_ ? 1.0f : 0.5f}, 28 * s);
        text(c, "Consent", kWhite, 26 * s, ok, 0);
        if (person_) targets_.push_back({Target::Kind::Consent, ok, {}});
        note("consent form", screen, true);
    }
}

}  // namespace engine::window
