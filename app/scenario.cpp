/*
 * Turns the text of a script into checked steps and plays them against the game between its
 * frames. compileScenario splits each line into words, finds the command by its leading words, and
 * keeps the action that the command's compile builds, so syntax errors surface before anything
 * runs. ScenarioDriver then works through the steps: prepare creates the ScenarioRun and must come
 * first, beforeFrame runs lines until one queues frames, and afterFrame counts those frames down.
 * Actions and driver meet in ScenarioRun, whose frame queue holds back the next line and whose
 * failed flag ends the script.
 */
#include "app/scenario.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/game_setup.h"
#include "platform/float_chars.h"
#include "platform/text_file.h"

// ---------------------------------------------------------------------------------------------
// Words.

std::vector<std::string> splitScenarioLine(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    const std::size_t n = line.size();
    // The carriage return counts as a blank because getline strips only the newline, so a file
    // with CRLF line ends yields the same words.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < n) {
        if (blank(line[i])) {
            ++i;
            continue;
        }
        // Since unquoted words also stop at '#', a comment needs no blank before it: ab#c gives
        // the single word ab.
        if (line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    // A backslash as the last character leaves closed false, so the line is
                    // reported as an unterminated word.
                    if (i >= n) break;
                    const char e = line[i++];
                    if (e != '"' && e != '\\')
                        throw ScenarioSyntaxError(std::string("unknown escape \\") + e +
                                                  " in a quoted word (only \\\" and \\\\)");
                    word += e;
                    continue;
                }
                word += c;
            }
            if (!closed) throw ScenarioSyntaxError("unterminated quoted word");
            // Here i stands just past the closing quote, so "a"b is refused instead of being read
            // as two words or one.
            if (i < n && !blank(line[i]) && line[i] != '#')
                throw ScenarioSyntaxError("a blank must follow the closing quote");
        } else {
            while (i < n && !blank(line[i]) && line[i] != '#') {
                if (line[i] == '"')
                    throw ScenarioSyntaxError("a quote inside a word (quote the whole word)");
                word += line[i++];
            }
        }
        // An empty pair of quotes also gets here and adds an empty word, which is the one way to
        // write one.
        words.push_back(std::move(word));
    }
    return words;
}

// ---------------------------------------------------------------------------------------------
// Quoted words and object paths.

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

// Inverse of splitScenarioLine for one word: a\b becomes "a\\b" and is read back as a\b, and an
// empty word becomes a pair of quotes instead of vanishing.
std::string scriptWord(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\r\"#\\") == std::string::npos) return word;
    std::string out = "\"";
    for (const char c : word) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The limit is tested before each byte, so a text of exactly maxBytes printable characters stays
// whole. An escape begun just below the limit may run up to three characters over it, and the note
// with the full length comes on top.
std::string readableLine(std::string_view text, std::size_t maxBytes) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (out.size() >= maxBytes) {
            out += "... (" + std::to_string(text.size()) + " bytes in all)";
            break;
        }
        // Plain char may be signed; without the cast a byte such as 0x80 would be negative and
        // print as more than two hex digits.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// For closetShoes[1]/3 the name is closetShoes[1] and steps is {3}. Without a slash the whole text
// is the name and steps stays empty.
ObjectPath compileObjectPath(const std::string& text) {
    ObjectPath path;
    path.text = text;
    std::size_t slash = text.find('/');
    path.name = text.substr(0, slash);
    if (path.name.empty())
        throw ScenarioSyntaxError("path " + inQuotes(text) + " has no object name");
    while (slash != std::string::npos) {
        const std::size_t from = slash + 1;
        slash = text.find('/', from);
        const std::string step =
            text.substr(from, slash == std::string::npos ? slash : slash - from);
        std::size_t k = 0;
        auto [end, ec] = std::from_chars(step.data(), step.data() + step.size(), k);
        // The whole step has to be consumed, so 3x is refused, and so are a trailing slash (empty
        // step), -1 (the target is unsigned) and a number too large for size_t.
        if (step.empty() || ec != std::errc() || end != step.data() + step.size())
            throw ScenarioSyntaxError("path " + inQuotes(text) + ": " + inQuotes(step) +
                                      " is not a child number");
        path.steps.push_back(k);
    }
    return path;
}

engine::SceneObject* resolveObjectPath(engine::World& world, const ObjectPath& path,
                                       std::string& why) {
    engine::SceneObject* o = world.findByName(path.name);
    if (!o) {
        why = "no object named " + inQuotes(path.name);
        return nullptr;
    }
    // Holds the part of the path already found, so that the message names the object that lacks
    // the child and not just the whole path.
    std::string walked = path.name;
    for (const std::size_t k : path.steps) {
        engine::SceneObject* c = o->child(k);
        if (!c) {
            why = walked + " has " + std::to_string(o->childCount()) + " children, no child " +
                  std::to_string(k);
            return nullptr;
        }
        o = c;
        walked += "/" + std::to_string(k);
    }
    return o;
}

// ---------------------------------------------------------------------------------------------
// Argument conversions.

std::int32_t ScenarioArgs::int32(std::size_t i, const char* what) const {
    // words.at throws std::out_of_range for a missing word, which compileScenario does not catch.
    // Commands therefore declare minArgs, checked before compile runs, or test size() themselves.
    const std::string& w = words.at(i);
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    // Three kinds of word fail here: no digits, leftovers as in 12abc, and overflow as in
    // 2147483648. A leading plus sign fails too, as from_chars takes only a minus.
    if (ec != std::errc() || end != w.data() + w.size())
        throw ScenarioSyntaxError(std::string(what) + ": " + inQuotes(w) +
                                  " is not a 32-bit whole number");
    return v;
}

std::int64_t ScenarioArgs::nonNegative(std::size_t i, const char* what) const {
    const std::string& w = words.at(i);
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc() || end != w.data() + w.size() || v < 0)
        throw ScenarioSyntaxError(std::string(what) + ": " + inQuotes(w) +
                                  " is not a whole number of 0 or more");
    return v;
}

std::int64_t ScenarioArgs::frameCount(std::size_t i, const char* what) const {
    const std::int64_t n = nonNegative(i, what);
    // maxFrames is 86400 * 60 = 5184000; exactly that many is still accepted.
    if (n > maxFrames)
        throw ScenarioSyntaxError(std::string(what) + ": " + inQuotes(words.at(i)) +
                                  " is more than a day of frames (" + std::to_string(maxFrames) +
                                  ")");
    return n;
}

float ScenarioArgs::number(std::size_t i, const char* what) const {
    const std::string& w = words.at(i);
    float v = 0;
    auto [end, ec] = engine::floatFromChars(w.data(), w.data() + w.size(), v);
    // The finite check refuses an infinity or NaN even when the word parses as one, so commands
    // can compare the value without special cases.
    if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(v))
        throw ScenarioSyntaxError(std::string(what) + ": " + inQuotes(w) + " is not a number");
    return v;
}

float ScenarioArgs::seconds(std::size_t i, const char* what) const {
    const float v = number(i, what);
    if (v < 0) throw ScenarioSyntaxError(std::string(what) + " cannot be negative");
    if (v > maxSeconds)
        throw ScenarioSyntaxError(std::string(what) + ": " + inQuotes(words.at(i)) +
                                  " is more than a day (86400 seconds)");
    return v;
}

// Matches exactly, case included. The list gathered on the way is needed only for the message:
// after yes and no have both failed it reads yes|no.
std::size_t ScenarioArgs::choice(std::size_t i, const std::vector<std::string>& choices) const {
    const std::string& w = words.at(i);
    std::string list;
    for (std::size_t k = 0; k < choices.size(); ++k) {
        if (choices[k] == w) return k;
        list += (k ? "|" : "") + choices[k];
    }
    throw ScenarioSyntaxError(inQuotes(w) + " is not one of " + list);
}

// ---------------------------------------------------------------------------------------------
// The table of commands.

namespace {
// A function-local static, because registrations in other source files add commands during static
// initialisation, in no fixed order between files; the map is built at the first call. Its nodes
// do not move, so the pointers that match hands out stay valid as commands are added.
std::map<std::string, ScenarioCommand>& table() {
    static std::map<std::string, ScenarioCommand> commands;
    return commands;
}
}  // namespace

void ScenarioCommands::add(ScenarioCommand command) {
    std::string name = command.name;
    table()[name] = std::move(command);
}

const ScenarioCommand* ScenarioCommands::match(const std::vector<std::string>& words,
                                               std::size_t& nameWords) {
    const ScenarioCommand* best = nullptr;
    std::string name;
    // Goes on after a miss, since expect alone is no command while expect event is one. For expect
    // event x the second pass sets nameWords to 2 and the third finds nothing, leaving best alone.
    // Without any match nameWords keeps the caller's value.
    for (std::size_t k = 0; k < words.size(); ++k) {
        name += (k ? " " : "") + words[k];
        auto it = table().find(name);
        if (it != table().end()) {
            best = &it->second;
            nameWords = k + 1;
        }
    }
    return best;
}

std::vector<std::string> ScenarioCommands::names() {
    std::vector<std::string> out;
    for (const auto& [name, c] : table()) out.push_back(name);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Reading a script.

std::vector<ScenarioStep> compileScenario(const std::string& file, const std::string& text) {
    std::vector<ScenarioStep> steps;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool framesSeen = false;
    while (std::getline(in, line)) {
        // Counted before the line is looked at, so blank and comment lines keep the numbers in
        // step with the file.
        ++lineNo;
        auto where = [&] { return file + ":" + std::to_string(lineNo) + ": "; };
        try {
            std::vector<std::string> words = splitScenarioLine(line);
            if (words.empty()) continue;
            std::size_t nameWords = 0;
            const ScenarioCommand* command = ScenarioCommands::match(words, nameWords);
            if (!command) {
                // "expect bogus": name the two words, since "expect" alone is no command.
                std::string name = words[0];
                if (words.size() > 1)
                    for (const std::string& known : ScenarioCommands::names())
                        if (known.rfind(words[0] + " ", 0) == 0) {
                            name += " " + words[1];
                            break;
                        }
                throw ScenarioSyntaxError("unknown command " + inQuotes(name));
            }
            ScenarioStep step;
            step.command = command;
            step.args.file = file;
            step.args.line = lineNo;
            step.args.words.assign(words.begin() + static_cast<std::ptrdiff_t>(nameWords),
                                   words.end());
            const int count = static_cast<int>(step.args.size());
            if (count < command->minArgs || (command->maxArgs >= 0 && count > command->maxArgs))
                throw ScenarioSyntaxError("usage: " + command->usage);
            // framesSeen follows the order of the script text, so the rule is checked here without
            // running anything.
            if (command->firstFrameOnly && framesSeen)
                throw ScenarioSyntaxError(command->name +
                                          " must come before the first frame (before any "
                                          "frames, wait, press, key or drag)");
            step.action = command->compile(step.args);
            if (command->runsFrames) framesSeen = true;
            steps.push_back(std::move(step));
        } catch (const ScenarioSyntaxError& e) {
            // Escaping happens again in the exception's constructor but changes nothing, as the
            // text is printable ASCII by now and backslashes pass through as they are.
            throw ScenarioSyntaxError(readableLine(where() + e.what()));
        }
    }
    return steps;
}

// Searches the compiled steps, so it works before prepare has created a run. The first line for
// the option wins.
std::string ScenarioDriver::recordedWith(std::string_view option) const {
    for (const ScenarioStep& step : steps_)
        if (step.command && step.command->name == "recorded with" && step.args.size() == 2 &&
            step.args[0] == option)
            return step.args[1];
    return {};
}

std::unique_ptr<ScenarioDriver> loadScenario(const std::string& path) {
    const engine::TextFile file = engine::readTextFile(path, kMaxScriptBytes);
    if (!file.ok) throw ScenarioSyntaxError(readableLine(path + ": script file " + file.error));
    return std::make_unique<ScenarioDriver>(path, compileScenario(path, file.text));
}

// ---------------------------------------------------------------------------------------------
// Running a script.

engine::World& ScenarioRun::world() { return *game_.world; }
bool ScenarioRun::started() const { return game_.started; }

void ScenarioRun::queueFrames(std::int64_t count, FrameHook before, FrameHook after) {
    // With nothing queued, runLines goes straight on to the next line, so a count of zero takes no
    // frame at all.
    if (count <= 0) return;
    frames_.push_back(Queued{count, 0, std::move(before), std::move(after)});
}

std::int64_t ScenarioRun::framesFor(double seconds) {
    // A small tolerance keeps 3.5 s at 210 frames despite 1/60 not being exact in binary.
    const double frames = seconds / frameStep;
    // Parts of a frame round up: 0.51 s is 30.6 frames and gives 31. Zero seconds gives 0.
    return static_cast<std::int64_t>(std::ceil(frames - 1e-6));
}

void ScenarioRun::fail(const std::string& message) {
    // The first failure is the one reported; later ones are dropped. Nothing is thrown, so an
    // action has to return by itself after calling this.
    if (failed_) return;
    failed_ = true;
    const std::string line = readableLine(file_ + ":" + std::to_string(line_) + ": " + message);
    std::fprintf(stderr, "FAIL %s\n", line.c_str());
}

// On a screen 1920 high, 100 from the top becomes 1820 from the bottom.
engine::Vec2 ScenarioRun::toEnginePointer(float x, float yFromTop) {
    return {x, world().screenSize().y - yFromTop};
}

void ScenarioRun::setPointer(bool held, float x, float yFromTop) {
    // Kept in script coordinates, while the input gets the flipped ones; lastPointer relies on
    // that.
    pointer_ = {x, yFromTop};
    world().input().setPointer(held, toEnginePointer(x, yFromTop));
}

void ScenarioDriver::prepare(GameSetup& game) {
    run_ = std::make_unique<ScenarioRun>(game, file_);
    runLines(true);
}

void ScenarioDriver::runLines(bool beforeStart) {
    while (!run_->failed_ && run_->frames_.empty() && next_ < steps_.size()) {
        const ScenarioStep& step = steps_[next_];
        if (step.command->runsFrames && !run_->started()) {
            // Returns before next_ moves on, so the same line is the first to run when beforeFrame
            // calls again.
            if (beforeStart) return;
        }
        // The position and line_ are set before the action runs, so the line cannot run twice and
        // fail() names the right one.
        ++next_;
        run_->line_ = step.args.line;
        // The hook is called for each line, with empty text when the command is not to be repeated
        // as written.
        if (run_->game().beforeScriptLine) {
            std::string asWritten;
            if (step.command->recordAsWritten) {
                asWritten = step.command->name;
                for (const auto& w : step.args.words) asWritten += " " + scriptWord(w);
            }
            run_->game().beforeScriptLine(asWritten);
        }
        step.action(*run_);
        // Counted as soon as the action returns, even if it queued frames whose hooks may still
        // fail; the count is printed only when the run succeeds.
        if (step.command->expectation && !run_->failed_) ++expectations_;
    }
}

bool ScenarioDriver::beforeFrame(GameSetup&) {
    if (finished_) return false;
    // Does nothing while frames are still queued, because an empty queue is part of the loop's
    // condition.
    runLines(false);
    if (run_->failed_ || run_->frames_.empty()) {
        finish();
        return false;
    }
    // These run ahead of the queued entry's own hook. A hook must not call onEveryFrame, as
    // growing the vector would break this loop.
    for (auto& hook : run_->everyFrame_) hook(*run_);
    // Appending to a deque keeps references to its elements valid, so a hook may queue more frames
    // while q is in use.
    auto& q = run_->frames_.front();
    if (q.before) q.before(*run_, q.done);
    if (run_->failed_) {
        finish();
        return false;
    }
    return true;
}

void ScenarioDriver::afterFrame(GameSetup&) {
    if (run_->frames_.empty()) return;
    auto& q = run_->frames_.front();
    if (q.after) q.after(*run_, q.done);
    // done rises after the hook, so before and after see the same index. With count 3 the entry
    // leaves after its third frame.
    if (++q.done >= q.count || run_->endQueued_) run_->frames_.pop_front();
    // Cleared each frame so that a request to end one entry does not cut short the next.
    run_->endQueued_ = false;
    // Emptying the queue leaves no frames to play; the next beforeFrame sees the failure and
    // finishes.
    if (run_->failed_) run_->frames_.clear();
}

void ScenarioDriver::finish() {
    if (finished_) return;
    finished_ = true;
    if (run_->failed_) {
        exitCode_ = 1;
        return;
    }
    std::fprintf(stdout, "ok %s: %d expectations\n", file_.c_str(), expectations_);
    std::fflush(stdout);
    exitCode_ = 0;
}
