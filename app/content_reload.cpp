#include "app/content_reload.h"

#include <array>
#include <cstdio>
#include <exception>
#include <system_error>
#include <utility>

#include "content/game_content.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#define SHOE_RUNNER_INOTIFY 1
#endif

namespace {

#ifdef SHOE_RUNNER_INOTIFY
// What an editor's save can look like: written in place, or written aside and renamed over the
// file (and the old one removed). A file merely created is not whole yet; its close follows.
constexpr std::uint32_t kWatchMask =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE | IN_ONLYDIR;

bool isWatchedFile(const char* name, std::uint32_t length, std::string_view suffix) {
    const std::string_view n(name, strnlen(name, length));
    return n.size() > suffix.size() && n.substr(n.size() - suffix.size()) == suffix;
}
#endif

ContentReloader::Outcome worse(ContentReloader::Outcome a, ContentReloader::Outcome b) {
    using Outcome = ContentReloader::Outcome;
    if (a == Outcome::Failed || b == Outcome::Failed) return Outcome::Failed;
    return a == Outcome::Reloaded || b == Outcome::Reloaded ? Outcome::Reloaded : Outcome::None;
}

// A reader's message on one line, as the notice shows it.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

ContentWatch::ContentWatch(const std::filesystem::path& folder, std::string suffix)
    : folder_(folder), suffix_(std::move(suffix)) {
#ifdef SHOE_RUNNER_INOTIFY
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        problem_ = std::string("cannot watch the content folder: ") + std::strerror(errno);
        return;
    }
    watchTree();
#else
    problem_ = "this build does not watch files";
#endif
}

ContentWatch::~ContentWatch() {
#ifdef SHOE_RUNNER_INOTIFY
    if (fd_ >= 0) close(fd_);
#endif
}

void ContentWatch::watchTree() {
#ifdef SHOE_RUNNER_INOTIFY
    // Adding a watch a folder already has changes nothing, so the whole tree is simply walked
    // again whenever a folder comes or goes.
    if (inotify_add_watch(fd_, folder_.c_str(), kWatchMask) < 0) {
        problem_ = "cannot watch " + folder_.string() + ": " + std::strerror(errno);
        close(fd_);
        fd_ = -1;
        return;
    }
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             folder_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code dirError;
        if (it->is_directory(dirError)) inotify_add_watch(fd_, it->path().c_str(), kWatchMask);
    }
#endif
}

bool ContentWatch::changed() {
#ifdef SHOE_RUNNER_INOTIFY
    if (fd_ < 0) return false;
    bool any = false, folders = false;
    alignas(inotify_event) std::array<char, 8192> buffer;
    for (;;) {
        const ssize_t n = read(fd_, buffer.data(), buffer.size());
        if (n <= 0) break;  // EAGAIN: nothing more has happened
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* name = buffer.data() + at + sizeof(inotify_event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                // Events were lost: anything may have changed, folders included.
                any = folders = true;
            } else if (event.mask & IN_ISDIR) {
                if (event.mask & (IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE))
                    any = folders = true;
            } else if (event.len > 0 && !(event.mask & IN_CREATE) &&
                       isWatchedFile(name, event.len, suffix_)) {
                any = true;
            }
        }
    }
    if (folders) watchTree();
    return any;
#else
    return false;
#endif
}

ContentReloader::ContentReloader(GameSetup& game, engine::ModelLibrary::Loader readModels)
    : game_(game), watch_(game.content->library->folder()), readModels_(std::move(readModels)) {
    const engine::ModelLibrary* models = game_.world->services().find<engine::ModelLibrary>();
    if (!readModels_ || !models) return;
    for (const std::string& folder : models->folders()) {
        std::error_code ec;
        if (std::filesystem::is_directory(folder, ec))
            modelWatches_.push_back(std::make_unique<ContentWatch>(folder, ".glb"));
    }
}

ContentReloader::Outcome ContentReloader::poll() {
    bool models = false;
    // Every watch is looked at, so that none keeps a change for later.
    for (const auto& w : modelWatches_) models = w->changed() || models;
    const Outcome content = watch_.changed() ? reloadContent() : Outcome::None;
    return worse(content, models ? reloadModels() : Outcome::None);
}

ContentReloader::Outcome ContentReloader::reload() {
    const Outcome content = reloadContent();
    return worse(content, reloadModels());
}

ContentReloader::Outcome ContentReloader::reloadModels() {
    engine::ModelLibrary* models = game_.world->services().find<engine::ModelLibrary>();
    if (!readModels_ || !models || !models->loaded()) return Outcome::None;
    std::shared_ptr<const engine::ModelSet> set;
    try {
        set = readModels_(models->folders());
    } catch (const std::exception& e) {
        modelError_ = oneLine(e.what());
        return Outcome::Failed;
    }
    if (!set) {
        modelError_ = "the model files could not be read";
        return Outcome::Failed;
    }
    if (!set->errors.empty()) {
        // All or nothing, as for the content files: a half-saved file does not take its model
        // away, and the other files wait for it.
        modelError_ = oneLine(set->errors.front());
        if (set->errors.size() > 1)
            modelError_ += " (and " + std::to_string(set->errors.size() - 1) + " more)";
        return Outcome::Failed;
    }
    models->use(std::move(set));
    modelError_.clear();
    game_.world->log().info("models reloaded from " + (models->folders().empty()
                                                           ? std::string()
                                                           : models->folders().front()));
    return Outcome::Reloaded;
}

ContentReloader::Outcome ContentReloader::reloadContent() {
    const std::shared_ptr<const content::GameContent> old = game_.content;
    auto fresh = std::make_shared<content::GameContent>(*old);  // the same set and --module
    try {
        fresh->library = content::ContentLibrary::load(old->library->folder());
        if (std::string problem = fresh->check(); !problem.empty())
            throw content::ContentError(problem);
        // Everything is built once before the game is touched, so that a reference to a missing
        // object is refused here rather than in the middle of the scene's load.
        fresh->library->checkBuilds();
        content::checkGameScenes(game_.config, fresh);
    } catch (const std::exception& e) {
        // A ContentError names the file and the line; anything else (a folder gone while it was
        // read) is told as it is. Either way the game plays on.
        error_ = e.what();
        return Outcome::Failed;
    }
    const auto use = [this](std::shared_ptr<const content::GameContent> c) {
        game_.content = c;
        for (engine::SceneInfo& scene : content::gameScenes(game_.config, std::move(c)))
            game_.world->registerScene(std::move(scene));
        game_.world->loadScene(game_.world->activeSceneIndex());
    };
    try {
        use(fresh);
    } catch (const std::exception& e) {
        // Checked above, so not expected; should it happen, the last good content plays on.
        error_ = e.what();
        use(old);
        return Outcome::Failed;
    }
    error_.clear();
    game_.world->log().info("content reloaded from " + old->library->folder().string());
    return Outcome::Reloaded;
}

ContentReloader::Outcome ContentReloader::step(bool asked) {
    const auto* models = game_.world->services().find<engine::ModelLibrary>();
    const std::uint64_t generation = models ? models->generation() : 0;
    const std::shared_ptr<const content::GameContent> content = game_.content;
    const Outcome outcome = asked ? reload() : poll();
    if (game_.content != content) std::fprintf(stderr, "shoe-runner: content reloaded\n");
    if (models && models->generation() != generation)
        std::fprintf(stderr, "shoe-runner: models reloaded\n");
    if (outcome == Outcome::Failed) std::fprintf(stderr, "error: %s\n", error().c_str());
    return outcome;
}

bool hotReloadWanted(const GameSetup& game) {
    // A recording takes the fixed step; a person alone at the window does not.
    return game.driver && game.driver->interactive() && !game.driver->wantsFixedStep() &&
           game.content && game.content->library;
}
