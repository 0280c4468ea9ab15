// Reading content files into documents, and building objects from them.
//
// Reading does all the checking that needs no world: the TOML, the keys, the component types and
// their fields, the names used in expressions, prefabs named by instances and the parameters
// they set. A document keeps what each key said as a Source (a literal, an expression or a list
// of them) with its line, so that building evaluates without searching the text again and a
// fault found while building still names its line.
#include "content/content_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>

#include <toml++/toml.h>

#include "content/config_reader.h"
#include "content/content_components.h"
#include "content/content_toml.h"
#include "content/game_config.h"
#include "content/gameplay_screen.h"
#include "platform/components.h"
#include "platform/text_file.h"
#include "run/player_shoes.h"

namespace content {

// Callers see one type of error for both failures. What screenConfigText objects to is thrown
// before the parser runs, and the parser's own exception is caught and turned into "file:line:
// description". ContentParseAhead::step() catches ContentError alone, so a toml::parse_error that
// got out of here would pass straight through it.
toml::table parseContentToml(std::string_view text, const std::string& file) {
    if (const std::string bad = screenConfigText(text); !bad.empty())
        throw ContentError(file + ":" + bad);
    try {
        return toml::parse(text, file);
    } catch (const toml::parse_error& e) {
        throw ContentError(file + ":" + std::to_string(e.source().begin.line) + ": " +
                           std::string(e.description()));
    }
}

namespace fs = std::filesystem;

namespace {

// 1 << 20 is 1048576 bytes for one file. ContentLibrary::load() and ContentParseAhead::step() read
// with the same limit, so a file too long for one is too long for the other.
constexpr std::uintmax_t kMaxContentFileBytes = 1 << 20;
// Prefabs may use prefabs; deeper than this is taken for a loop.
constexpr int kMaxPrefabDepth = 16;

// Builds the lists in error texts: {"box", "plane"} gives "box, plane", and no names give an empty
// text. A caller that wants a word for the empty case, as link() does with "none", has to test for
// it first.
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Expressions: "= (x0 + x1) / 2". Numbers, names (parameters first, then the game's values),
// + - * / and parentheses; arithmetic is done in float, as the game's own code does it.

struct Expr {
    // Number and Name are the leaves; Negate has one operand and the other four have two. eval()
    // handles the leaves in its first switch and the arithmetic after it, so a new operation needs
    // a place in both the parser and eval().
    enum class Op { Number, Name, Negate, Add, Sub, Mul, Div };
    Op op = Op::Number;
    double number = 0;
    std::string name;
    // The operands: a leaf sets neither, Negate sets a alone, and the binary operations set both.
    // eval() follows them without a null test, relying on the parser to have filled them by this
    // rule.
    std::unique_ptr<Expr> a, b;
};

namespace {

// A recursive descent parser with one method for each level of precedence: sum() calls product(),
// product() calls unary(), and unary() calls primary(), which returns to sum() inside parentheses.
// So "1 + 2 * 3" becomes Add(1, Mul(2, 3)). Names are checked through `known` while parsing, but
// their values are looked up later, by Builder::eval().
class ExprParser {
public:
    // Neither argument is copied: the parser keeps a view of the text and a reference to the
    // function. Both must outlive it, so `known` has to be a named std::function in the caller; a
    // lambda passed directly would be converted to a temporary that is gone before parse() runs.
    ExprParser(std::string_view text, const std::function<bool(std::string_view)>& known)
        : text_(text), known_(known) {}

    std::unique_ptr<Expr> parse() {
        auto e = sum();
        skip();
        // sum() stops at the first character it cannot use, so whatever is left is an error. "1 +
        // 2)" stops at the ')' and "2 x" at the 'x'; without this test both would be taken as if
        // the rest were not there.
        if (at_ < text_.size()) fail("unexpected '" + std::string(1, text_[at_]) + "'");
        return e;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw ContentError("expression '" + std::string(text_) + "': " + what);
    }
    void skip() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    }
    // Skips blanks first and moves on only when the character matches. After a false answer the
    // position is at the next character that counts, so several eat() calls can be tried in a row.
    bool eat(char c) {
        skip();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    std::unique_ptr<Expr> binary(Expr::Op op, std::unique_ptr<Expr> a, std::unique_ptr<Expr> b) {
        auto e = std::make_unique<Expr>();
        e->op = op;
        e->a = std::move(a);
        e->b = std::move(b);
        return e;
    }
    // Folds to the left: the tree made so far becomes the left operand of the next operation. "8 -
    // 3 - 2" gives Sub(Sub(8, 3), 2), which is 3; calling sum() again for the right side would
    // give 8 - (3 - 2), which is 7.
    std::unique_ptr<Expr> sum() {
        auto e = product();
        for (;;) {
            if (eat('+'))
                e = binary(Expr::Op::Add, std::move(e), product());
            else if (eat('-'))
                e = binary(Expr::Op::Sub, std::move(e), product());
            else
                return e;
        }
    }
    // The same left fold, one level tighter, so "8 / 4 / 2" is (8 / 4) / 2 = 1. The operands come
    // from unary(), which lets a sign follow an operator, as in "2 * -3".
    std::unique_ptr<Expr> product() {
        auto e = unary();
        for (;;) {
            if (eat('*'))
                e = binary(Expr::Op::Mul, std::move(e), unary());
            else if (eat('/'))
                e = binary(Expr::Op::Div, std::move(e), unary());
            else
                return e;
        }
    }
    std::unique_ptr<Expr> unary() {
        // Every parenthesis and every minus sign passes through here again, so this count bounds
        // the recursion of the parser. "((1))" reaches 3: once for the outer expression and once
        // for each pair. The count goes down on the way out, so terms that stand side by side do
        // not add up.
        if (++depth_ > 64) fail("nested too deeply");
        std::unique_ptr<Expr> e;
        if (eat('-')) {
            e = std::make_unique<Expr>();
            e->op = Expr::Op::Negate;
            // Calls itself rather than primary(), so signs may repeat: "--3" is Negate(Negate(3)).
            // A sign also binds tighter than any binary operation, so "-6 / 2" is (-6) / 2.
            e->a = unary();
        } else {
            e = primary();
        }
        --depth_;
        return e;
    }
    std::unique_ptr<Expr> primary() {
        skip();
        if (eat('(')) {
            auto e = sum();
            if (!eat(')')) fail("expected ')'");
            return e;
        }
        if (at_ >= text_.size()) fail("expected a number or a name");
        const char c = text_[at_];
        auto e = std::make_unique<Expr>();
        // A number is digits and points alone. A sign belongs to unary(), and there is no
        // exponent: "1e5" reads 1 and then fails in parse() at the 'e'.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            const std::size_t from = at_;
            while (at_ < text_.size() &&
                   (std::isdigit(static_cast<unsigned char>(text_[at_])) || text_[at_] == '.'))
                ++at_;
            const std::string digits(text_.substr(from, at_ - from));
            char* end = nullptr;
            e->number = std::strtod(digits.c_str(), &end);
            // The loop above takes any run of digits and points, and strtod decides whether it is
            // one number. For "1.2.3" it stops after "1.2", and for "." it converts nothing; in
            // both cases the end is not reached and the text is refused.
            if (end != digits.c_str() + digits.size()) fail("bad number '" + digits + "'");
            return e;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const std::size_t from = at_;
            // Points are part of a name, so "track.width" is one name and not a field of
            // something. A minus is not, so "a-b" is a subtraction of two names.
            while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) ||
                                          text_[at_] == '_' || text_[at_] == '.'))
                ++at_;
            e->op = Expr::Op::Name;
            e->name = std::string(text_.substr(from, at_ - from));
            // An unknown name fails while the file is read, with its line, rather than when
            // something is first built. Reader::source() looks for the words "unknown name" in
            // this message to add the list of names it knows, so the two must change together.
            if (!known_(e->name)) fail("unknown name '" + e->name + "'");
            return e;
        }
        fail("unexpected '" + std::string(1, c) + "'");
    }

    std::string_view text_;
    const std::function<bool(std::string_view)>& known_;
    std::size_t at_ = 0;
    int depth_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// What a file says, kept for building.

struct Source {
    int line = 0;
    // Set for a plain number, text or true/false, and also for a list made wholly of numbers. When
    // it is set, value() returns it without looking at the other members, and checkLiteral() can
    // test it while reading.
    std::optional<ContentValue> literal;
    std::shared_ptr<const Expr> expr;
    // Filled for every list, even one that has a literal as well. Lists of paths and of texts are
    // read from here by Builder::properties(), and each item keeps its own line for errors.
    std::vector<Source> items;  // a list whose elements are sources of their own
    // Tells an empty list from a single value, which `items` alone could not do, as both have
    // none.
    bool isList = false;
};

// One component as written. The schema and field pointers lead into the table behind
// findComponentSchema() and are kept for as long as the document lives, so that table must not
// move or shrink once a file has been read.
struct ComponentEntry {
    const ComponentSchema* schema = nullptr;
    int line = 0;
    // Kept apart from the fields because it is no part of a schema: component() picks it out by
    // name, and properties() applies it after the fields are set.
    std::optional<Source> enabled;
    std::vector<std::pair<const FieldSchema*, Source>> fields;
};

// The optional parts matter when an instance is built: a size, colour or model that is not written
// leaves the one of the prefab's root in place.
struct VisualEntry {
    int line = 0;
    engine::Shape shape = engine::Shape::None;
    std::optional<Source> size, color, model;
};

// One object as written, with its children nested in it. An entry is of one of four sorts: a plain
// object, a prefab instance (`prefab` set), a generator call (`generate` set) or an amendment
// (`amend` set). An empty text in those members means the entry is not of that sort, which is how
// the builder tells them apart.
struct ObjectEntry {
    int line = 0;
    std::optional<Source> name, tag, position, rotation, scale, active, rect;
    std::optional<VisualEntry> visual;
    std::string prefab;  // an instance of this prefab when set
    int prefabLine = 0;
    // Worked out in the scope of the file that holds the instance, not in that of the prefab. A
    // value "= width / 2" therefore reads the `width` of the outer file, even when the prefab has
    // a parameter of the same name.
    std::vector<std::pair<std::string, Source>> params;
    // Left unset, the object goes under the root in a prefab or a module, and becomes a root of
    // the world in a scene. A path can reach only what is built already, so the parent has to
    // stand earlier in the list.
    std::optional<std::string> parent;  // a path, when not nested
    // Scenes only: a generator run here (its params are the entry's), or the path of an object
    // made earlier that this entry's keys amend as an instance's amend its prefab's root.
    std::string generate, amend;
    std::vector<ComponentEntry> components;
    std::vector<ObjectEntry> children;
};

// The result of reading one file, shared by all the kinds, with the members of the other kinds
// left empty. Templates, sets and the results of parsing ahead share documents through pointers,
// and pending references point at `file` inside them, so a document must stay unchanged once it is
// parsed.
struct ContentDocument {
    enum class Kind { Prefab, Scene, Module, Set };
    std::string file;  // as errors name it
    std::string name;  // the file's stem
    Kind kind = Kind::Prefab;
    std::vector<std::pair<std::string, ContentValue>> params;  // declared, with defaults
    std::vector<ObjectEntry> objects;
    // Scenes: the scene built first, whose objects this one adds to.
    std::string extends;
    int extendsLine = 0;
    // Each name goes with the line it was used on. LibraryAssembler::assemble() looks them up
    // along the chain of extended scenes, once all scenes are read.
    std::vector<std::pair<std::string, int>> deferredNames;  // names only those scenes declare
    // Modules
    std::string difficulty;
    // Sets
    std::string start;
    std::vector<std::string> include;
    // Unset and empty differ: without the key the pool is made of the included pools and the set's
    // own modules, while an empty list written out ends in the error that the pool has no module.
    std::optional<std::vector<std::string>> pool;
    std::vector<std::pair<std::string, std::string>> scenes;  // game scene, scene file
    int poolLine = 0, startLine = 0, scenesLine = 0;
};

namespace {

// ---------------------------------------------------------------------------------------------
// Reading

const std::vector<std::string>& difficulties() {
    static const std::vector<std::string> names = {"gentle", "easy", "medium", "hard"};
    return names;
}

int lineOf(const toml::node& n) { return static_cast<int>(n.source().begin.line); }

// Turns TOML nodes into entries for one file, adding the file and line to what it throws. It holds
// a pointer to the document's parameter list, not a copy, so the names it knows grow as
// parseDocument() fills that list.
class Reader {
public:
    Reader(std::string file, std::vector<std::pair<std::string, ContentValue>>* params,
           bool scene = false)
        : file_(std::move(file)), params_(params), scene_(scene) {}

    [[noreturn]] void fail(int line, const std::string& what) const {
        throw ContentError(file_ + ":" + std::to_string(line) + ": " + what);
    }
    [[noreturn]] void fail(const toml::node& at, const std::string& what) const {
        fail(lineOf(at), what);
    }

    // Refuses any key that is not listed, so a misspelt key is an error and not a setting silently
    // left out. A key newly read elsewhere in the Reader must be added to the list passed here, or
    // files that use it will not load.
    void allowOnly(const toml::table& t, std::string_view where,
                   const std::vector<std::string>& known) const {
        for (auto&& [key, node] : t) {
            if (std::find(known.begin(), known.end(), key.str()) != known.end()) continue;
            fail(node, "unknown key '" + std::string(key.str()) + "' in " + std::string(where) +
                           " (expected one of " + joined(known) + ")");
        }
    }

    // Looks among the file's parameters, the game's values and the shoe tier values, the same
    // sources Builder::eval() searches. The parameters are seen only if they were read before the
    // expression that uses them, which is why parseDocument() reads `params` ahead of `objects`.
    bool knownName(std::string_view name) const {
        if (params_)
            for (const auto& p : *params_)
                if (p.first == name) return true;
        const auto& names = contentValueNames();
        if (std::find(names.begin(), names.end(), name) != names.end()) return true;
        const auto& tiers = shoeTierValueNames();
        if (std::find(tiers.begin(), tiers.end(), name) != tiers.end()) return true;
        // A scene that extends another may use that one's parameters: checked once both are read.
        if (deferred_) {
            // Answers yes for now and notes the name. line_ supplies the line because the parser
            // passes nothing but the name; source() sets it just before parsing.
            deferred_->push_back({std::string(name), line_});
            return true;
        }
        return false;
    }

    // Names this file uses that only the scenes it extends can declare.
    void deferNamesTo(std::vector<std::pair<std::string, int>>* deferred) { deferred_ = deferred; }

    std::string knownNamesText() const {
        std::vector<std::string> names;
        if (params_)
            for (const auto& p : *params_) names.push_back(p.first);
        for (const std::string& n : contentValueNames()) names.push_back(n);
        for (const std::string& n : shoeTierValueNames()) names.push_back(n);
        return joined(names);
    }

    // Sorts a value into literal, expression or list. A text that starts with one "=" is an
    // expression, and one that starts with "==" is a text whose first "=" is dropped: "= 1 + 2" is
    // parsed, while "==soon" means the text "=soon".
    Source source(const toml::node& n) const {
        Source s;
        s.line = lineOf(n);
        if (const auto* v = n.as_string()) {
            const std::string& text = v->get();
            if (text.size() >= 2 && text[0] == '=' && text[1] == '=') {
                s.literal = ContentValue::of(text.substr(1));
            } else if (!text.empty() && text[0] == '=') {
                line_ = s.line;
                const std::function<bool(std::string_view)> known = [this](std::string_view name) {
                    return knownName(name);
                };
                try {
                    // The parser works on a view of the text inside the TOML node, which holds
                    // because the parse ends before the node goes away. The tree copies the names
                    // it needs.
                    s.expr = ExprParser(std::string_view(text).substr(1), known).parse();
                } catch (const ContentError& e) {
                    std::string what = e.what();
                    if (what.find("unknown name") != std::string::npos)
                        what += " (expected a parameter or a game value: " + knownNamesText() + ")";
                    fail(n, what);
                }
            } else {
                s.literal = ContentValue::of(text);
            }
        } else if (const auto* i = n.as_integer()) {
            // Whole numbers are stored as double like the rest, so 2 and 2.0 give the same
            // literal; a field that wants a whole number has to test for it in its conversion.
            s.literal = ContentValue::of(static_cast<double>(i->get()));
        } else if (const auto* f = n.as_floating_point()) {
            s.literal = ContentValue::of(f->get());
        } else if (const auto* b = n.as_boolean()) {
            s.literal = ContentValue::of(b->get());
        } else if (const auto* a = n.as_array()) {
            s.isList = true;
            for (const toml::node& item : *a) {
                // Lists are one level deep. Points and colours are written as one flat run of
                // numbers, x, y, z or r, g, b, a one after another, which toPoints() and
                // toColors() divide up.
                if (item.is_array() || item.is_table())
                    fail(item, "expected a number or an expression in the list");
                s.items.push_back(source(item));
            }
            // A list written out is a value already.
            std::vector<double> numbers;
            for (const Source& item : s.items)
                if (item.literal && item.literal->type == ContentValue::Type::Number)
                    numbers.push_back(item.literal->number);
            // The counts agree only when every item is a plain number. [1, 2] becomes a literal;
            // [1, "= x"] and ["a", "b"] do not and are read from the items when building. An empty
            // list has 0 of 0 numbers and so becomes an empty literal list.
            if (numbers.size() == s.items.size()) s.literal = ContentValue::of(std::move(numbers));
        } else {
            // What is left for this branch are tables and TOML's dates and times.
            fail(n, "expected a value (a number, true/false, a text, a list or \"= expression\")");
        }
        return s;
    }

    std::string text(const toml::node& n, std::string_view key) const {
        if (const auto* v = n.as_string()) return v->get();
        fail(n, "key '" + std::string(key) + "': expected a text");
    }

    const toml::table& table(const toml::node& n, std::string_view what) const {
        if (const auto* t = n.as_table()) return *t;
        fail(n, "expected " + std::string(what));
    }

    // Finds the schema first, since it decides which other keys are allowed. Each field is stored
    // with a pointer to its schema entry, so building needs no search by name.
    ComponentEntry component(const toml::table& t) const {
        ComponentEntry c;
        c.line = lineOf(t);
        const toml::node* type = t.get("type");
        if (!type) fail(t, "a component needs a 'type' (one of " + componentTypeNames() + ")");
        const std::string name = text(*type, "type");
        c.schema = findComponentSchema(name);
        if (!c.schema)
            fail(*type,
                 "unknown component '" + name + "' (expected one of " + componentTypeNames() + ")");
        for (auto&& [key, node] : t) {
            const std::string k(key.str());
            if (k == "type") continue;
            if (k == "enabled") {
                // Goes by without checkLiteral(), having no schema entry; a value that is not true
                // or false is found when properties() converts it.
                c.enabled = source(node);
                continue;
            }
            const FieldSchema* f = c.schema->field(k);
            if (!f)
                fail(node, "unknown field '" + k + "' of " + c.schema->name + " (expected one of " +
                               c.schema->fieldNames() + ")");
            Source s = source(node);
            checkLiteral(*f, s, k);
            c.fields.emplace_back(f, std::move(s));
        }
        return c;
    }

    // What can be checked of a field before building: its literal's type, a motion's or an
    // action's name, a choice.
    void checkLiteral(const FieldSchema& f, const Source& s, const std::string& key) const {
        // An expression, or a list with one in it, has no value yet. Such a field is checked when
        // it is built, where the setter throws and properties() adds the place.
        if (!s.literal) return;
        try {
            checkFieldValue(f, *s.literal);
        } catch (const ContentError& e) {
            fail(s.line, "field '" + key + "': " + e.what());
        }
    }

    VisualEntry visual(const toml::node& n) const {
        const toml::table& t = table(n, "a table (visual = { shape = ..., size = ... })");
        // As in the other tables, a wrong key is refused before the values are read. The shape is
        // a fixed word and is settled here, while size, colour and model may be expressions and
        // stay as sources.
        allowOnly(t, "visual", {"shape", "size", "color", "model"});
        VisualEntry v;
        v.line = lineOf(n);
        if (const toml::node* shape = t.get("shape")) {
            static const std::vector<std::pair<std::string, engine::Shape>> shapes = {
                {"none", engine::Shape::None},       {"box", engine::Shape::Box},
                {"sphere", engine::Shape::Sphere},   {"cylinder", engine::Shape::Cylinder},
                {"capsule", engine::Shape::Capsule}, {"plane", engine::Shape::Plane}};
            const std::string s = text(*shape, "shape");
            const auto it = std::find_if(shapes.begin(), shapes.end(),
                                         [&](const auto& p) { return p.first == s; });
            if (it == shapes.end())
                fail(*shape, "unknown shape '" + s +
                                 "' (expected one of none, box, sphere, cylinder, capsule, plane)");
            v.shape = it->second;
        }
        if (const toml::node* size = t.get("size")) v.size = source(*size);
        if (const toml::node* color = t.get("color")) v.color = source(*color);
        if (const toml::node* model = t.get("model")) v.model = source(*model);
        return v;
    }

    // Reads an entry and, through itself, its children. `allowParent` is true for the entries
    // listed at the top of a file and false for nested ones, and it also decides, together with
    // scene_, whether `generate` and `amend` are accepted.
    ObjectEntry object(const toml::table& t, bool allowParent) const {
        static const std::vector<std::string> keys = {
            "name",   "parent", "prefab", "params", "position",   "rotation", "scale",
            "active", "tag",    "rect",   "visual", "components", "children"};
        static const std::vector<std::string> sceneKeys = [] {
            std::vector<std::string> k = keys;
            k.insert(k.end(), {"generate", "amend"});
            return k;
        }();
        // Only a top entry of a scene may generate or amend. ContentLibrary::buildScene() is what
        // carries out these two, for the top entries alone; for a nested entry they would be read
        // and then ignored.
        allowOnly(t, "an object", scene_ && allowParent ? sceneKeys : keys);
        ObjectEntry o;
        o.line = lineOf(t);
        if (const toml::node* n = t.get("generate")) {
            o.generate = text(*n, "generate");
            const auto& names = contentGeneratorNames();
            if (std::find(names.begin(), names.end(), o.generate) == names.end())
                fail(*n, "unknown generator '" + o.generate + "' (expected one of " +
                             joined(names) + ")");
            // A generated entry makes no object of its own, so a position or a name on it would
            // have no effect. Refusing the other keys shows that to whoever writes the file.
            for (auto&& [key, node] : t)
                if (key.str() != "generate" && key.str() != "params")
                    fail(node, "a generated entry takes only 'generate' and 'params'");
        }
        if (const toml::node* n = t.get("amend")) {
            o.amend = text(*n, "amend");
            // An amended object has its name, its parent and its origin already, so keys that
            // would decide these are refused. The rest, such as position, visual, components and
            // children, may be given.
            for (const char* k : {"name", "parent", "prefab", "params", "generate"})
                if (const toml::node* bad = t.get(k))
                    fail(*bad, std::string("'") + k +
                                   "' does not go with 'amend' (it changes an object made "
                                   "already)");
        }
        if (const toml::node* n = t.get("name")) o.name = source(*n);
        if (const toml::node* n = t.get("tag")) o.tag = source(*n);
        if (const toml::node* n = t.get("position")) o.position = source(*n);
        if (const toml::node* n = t.get("rotation")) o.rotation = source(*n);
        if (const toml::node* n = t.get("scale")) o.scale = source(*n);
        if (const toml::node* n = t.get("active")) o.active = source(*n);
        if (const toml::node* n = t.get("rect")) o.rect = source(*n);
        if (const toml::node* n = t.get("visual")) o.visual = visual(*n);
        if (const toml::node* n = t.get("parent")) {
            if (!allowParent)
                fail(*n,
                     "'parent' is for the objects listed at the top of a file; a nested "
                     "child's parent is the object it is written under");
            o.parent = text(*n, "parent");
        }
        if (const toml::node* n = t.get("prefab")) {
            o.prefab = text(*n, "prefab");
            o.prefabLine = lineOf(*n);
        }
        if (const toml::node* n = t.get("params")) {
            // Tested after `generate` and `prefab` have been read, as it depends on both. Whether
            // the prefab declares the parameters is left to link(), because that prefab may not
            // have been read yet.
            if (o.prefab.empty() && o.generate.empty())
                fail(*n, "'params' is for a prefab instance (prefab = \"...\")");
            for (auto&& [key, node] : table(*n, "a table of parameter values"))
                o.params.emplace_back(std::string(key.str()), source(node));
        }
        if (const toml::node* n = t.get("components")) {
            const auto* list = n->as_array();
            if (!list) fail(*n, "expected a list of components ([[...components]])");
            for (const toml::node& c : *list)
                o.components.push_back(component(table(c, "a component table")));
        }
        if (const toml::node* n = t.get("children")) {
            const auto* list = n->as_array();
            if (!list) fail(*n, "expected a list of objects ([[...children]])");
            // false, so a nested entry has no `parent`: the nesting already gives it one.
            for (const toml::node& c : *list)
                o.children.push_back(object(table(c, "an object table"), false));
        }
        return o;
    }

    const std::string& file() const { return file_; }

private:
    std::string file_;
    std::vector<std::pair<std::string, ContentValue>>* params_;
    bool scene_ = false;
    std::vector<std::pair<std::string, int>>* deferred_ = nullptr;
    // The line of the expression being parsed, for knownName(). It is mutable because source() is
    // const and the name check is called back with the name alone.
    mutable int line_ = 0;
};

// A default must be known without a scope, so expressions are refused, both alone and inside a
// list. What passes is a number, a text, true/false or a list of numbers, and parameters can
// therefore not depend on one another.
ContentValue literalParam(const Reader& r, const toml::node& n) {
    const Source s = r.source(n);
    if (s.expr) r.fail(n, "a parameter's default must be written out, not an expression");
    if (s.isList) {
        std::vector<double> list;
        for (const Source& item : s.items) {
            // Catches a text in the list as well as an expression: the first has a literal of
            // another type, the second has no literal.
            if (!item.literal || item.literal->type != ContentValue::Type::Number)
                r.fail(n, "a parameter's list default holds numbers only");
            list.push_back(item.literal->number);
        }
        return ContentValue::of(std::move(list));
    }
    // Safe to read without a test at this point: source() gives a literal to everything that is
    // neither an expression nor a list, or throws.
    return *s.literal;
}

// These words are what a file's `kind` key must say, since parseDocument() compares against them;
// they are not for messages alone.
const char* kindName(ContentDocument::Kind k) {
    switch (k) {
        case ContentDocument::Kind::Prefab:
            return "prefab";
        case ContentDocument::Kind::Scene:
            return "scene";
        case ContentDocument::Kind::Module:
            return "module";
        case ContentDocument::Kind::Set:
            return "set";
    }
    return "?";
}

// Reads one file of the kind its folder calls for. The order is fixed by what later steps need:
// the format, then the kind, then the allowed keys, then `extends` and the parameters, and the
// objects last because their expressions use the parameters. It looks at no other file; that is
// done by link() and the assembler.
std::shared_ptr<ContentDocument> parseDocument(std::string_view text, const std::string& file,
                                               const std::string& name,
                                               ContentDocument::Kind expected) {
    auto doc = std::make_shared<ContentDocument>();
    doc->file = file;
    doc->name = name;
    doc->kind = expected;
    const toml::table root = parseContentToml(text, file);
    // Given the address of doc->params while the list is still empty. It is filled further down
    // and the reader sees the names from then on.
    Reader r(file, &doc->params, expected == ContentDocument::Kind::Scene);
    const toml::node* format = root.get("format");
    if (!format) r.fail(1, "missing 'format = " + std::to_string(kContentFormat) + "'");
    const auto* version = format->as_integer();
    if (!version) r.fail(*format, "'format' must be a whole number");
    // Comes before the check of the keys, so a file of a later format is reported as too new and
    // not for some key this reader does not know.
    if (version->get() > kContentFormat)
        r.fail(*format, "format " + std::to_string(version->get()) +
                            " is newer than this game reads (" + std::to_string(kContentFormat) +
                            ")");
    if (version->get() < 1) r.fail(*format, "format must be 1 or more");
    const toml::node* kind = root.get("kind");
    if (!kind) r.fail(1, std::string("missing 'kind = \"") + kindName(expected) + "\"'");
    const std::string kindText = r.text(*kind, "kind");
    if (kindText != kindName(expected))
        r.fail(*kind, "kind '" + kindText + "' where this folder holds " + kindName(expected) +
                          " files (expected kind = \"" + kindName(expected) + "\")");

    // The keys every kind shares; the switch adds those of the kind at hand. `description` is
    // checked to be a text and is not kept.
    std::vector<std::string> keys = {"format", "kind", "description"};
    switch (expected) {
        case ContentDocument::Kind::Prefab:
            keys.insert(keys.end(), {"params", "objects"});
            break;
        case ContentDocument::Kind::Scene:
            keys.insert(keys.end(), {"params", "extends", "objects"});
            break;
        case ContentDocument::Kind::Module:
            keys.insert(keys.end(), {"difficulty", "objects"});
            break;
        case ContentDocument::Kind::Set:
            keys.insert(keys.end(), {"start", "include", "pool", "scenes"});
    }
    r.allowOnly(root, std::string("a ") + kindName(expected) + " file", keys);
    if (const toml::node* d = root.get("description")) r.text(*d, "description");
    if (const toml::node* e = root.get("extends")) {
        doc->extends = r.text(*e, "extends");
        doc->extendsLine = lineOf(*e);
        // Must come before the objects are read. From here on a name that is not known is noted in
        // deferredNames instead of refused; a scene that extends nothing keeps the strict check.
        // Only scenes get this far with `extends`, as allowOnly() has refused the key in the other
        // kinds.
        r.deferNamesTo(&doc->deferredNames);
    }

    if (const toml::node* p = root.get("params"))
        for (auto&& [key, node] : r.table(*p, "a table of parameters with their defaults"))
            doc->params.emplace_back(std::string(key.str()), literalParam(r, node));

    if (expected == ContentDocument::Kind::Module) {
        const toml::node* d = root.get("difficulty");
        if (!d) r.fail(1, "a module needs 'difficulty' (one of " + joined(difficulties()) + ")");
        doc->difficulty = r.text(*d, "difficulty");
        const auto& all = difficulties();
        if (std::find(all.begin(), all.end(), doc->difficulty) == all.end())
            r.fail(*d, "unknown difficulty '" + doc->difficulty + "' (expected one of " +
                           joined(all) + ")");
    }

    if (expected == ContentDocument::Kind::Set) {
        // A list of names is read as plain texts through Reader::text(), so no expressions are
        // allowed in `include` or `pool`.
        const auto names = [&](const toml::node& n, std::string_view key) {
            std::vector<std::string> out;
            const auto* a = n.as_array();
            if (!a) r.fail(n, "key '" + std::string(key) + "': expected a list of names");
            for (const toml::node& item : *a) out.push_back(r.text(item, key));
            return out;
        };
        const toml::node* start = root.get("start");
        if (!start) r.fail(1, "a set needs 'start' (the prefab the track starts with)");
        doc->start = r.text(*start, "start");
        doc->startLine = lineOf(*start);
        if (const toml::node* inc = root.get("include")) doc->include = names(*inc, "include");
        if (const toml::node* pool = root.get("pool")) {
            doc->pool = names(*pool, "pool");
            doc->poolLine = lineOf(*pool);
        }
        if (const toml::node* scenes = root.get("scenes")) {
            doc->scenesLine = lineOf(*scenes);
            for (auto&& [key, node] : r.table(*scenes, "a table: game scene = \"scene file\""))
                doc->scenes.emplace_back(std::string(key.str()), r.text(node, key.str()));
        }
        // A set lists no objects, so it ends here. Whether its start, pool, includes and scenes
        // exist can only be told when all files are read, which is why their lines are kept.
        return doc;
    }

    if (const toml::node* objects = root.get("objects")) {
        const auto* list = objects->as_array();
        if (!list) r.fail(*objects, "expected a list of objects ([[objects]])");
        for (const toml::node& o : *list)
            doc->objects.push_back(r.object(r.table(o, "an object table"), true));
    }
    // A prefab's first object is its root, and the others go under it or under an object reached
    // from it. The builder takes objects.front() without a test, so an empty prefab must not get
    // past this point. A scene may have no objects of its own, as one that only extends another.
    if (expected == ContentDocument::Kind::Prefab) {
        if (doc->objects.empty())
            r.fail(1, "a prefab needs at least its root object ([[objects]])");
        if (doc->objects.front().parent)
            r.fail(doc->objects.front().line, "a prefab's first object is its root: no 'parent'");
    }
    if (expected == ContentDocument::Kind::Module && doc->objects.empty())
        r.fail(1, "a module needs at least one piece ([[objects]])");
    return doc;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Game values

ContentValues contentValues(const GameConfig& c) {
    // Every name an expression may use from the game's settings is added here, and
    // contentValueNames() takes its list from this map, so a new value needs one line and no
    // second list. Numbers are stored as double; arithmetic turns them back into float.
    ContentValues v;
    v["track.increase"] = ContentValue::of(static_cast<double>(c.track.increase));
    v["track.start_distance"] = ContentValue::of(static_cast<double>(c.track.start_distance));
    v["track.half_width"] = ContentValue::of(static_cast<double>(PlayerShoes::kTrackHalfWidth));
    // Twice the half width, worked out here so that files need not repeat the sum and the two
    // names cannot drift apart.
    v["track.width"] = ContentValue::of(static_cast<double>(2 * PlayerShoes::kTrackHalfWidth));
    v["gates.slide_speed"] = ContentValue::of(static_cast<double>(c.gates.slide_speed));
    v["gates.end_slide_speed"] = ContentValue::of(static_cast<double>(c.gates.end_slide_speed));
    v["gates.subtract_colour"] = ContentValue::of(c.gates.subtract_colour);
    v["gates.add_colour"] = ContentValue::of(c.gates.add_colour);
    v["gates.third_colour"] = ContentValue::of(c.gates.third_colour);
    v["runner.speed_player"] = ContentValue::of(static_cast<double>(c.runner.speed_player));
    v["runner.horizontal_speed"] = ContentValue::of(static_cast<double>(c.runner.horizontal_speed));
    v["camera.follow_speed"] = ContentValue::of(static_cast<double>(c.camera.follow_speed));
    const auto number = [](auto x) { return ContentValue::of(static_cast<double>(x)); };
    const PhoneChaseConfig& chase = c.phone_chase;
    v["phone_chase.speed_player"] = number(chase.speed_player);
    v["phone_chase.horizontal_speed"] = number(chase.horizontal_speed);
    v["phone_chase.speed_bullet"] = number(chase.speed_bullet);
    v["phone_chase.car_speed"] = number(chase.car_speed);
    v["phone_chase.car_lead"] = number(chase.car_lead);
    v["phone_chase.rows"] = number(chase.rows);
    v["phone_chase.row_spacing"] = number(chase.row_spacing);
    v["phone_chase.first_row"] = number(PhoneChaseConfig::kFirstRow);
    v["phone_chase.escape_beyond_rows"] = number(PhoneChaseConfig::kEscapeBeyondRows);
    v["phone_evolution.rows"] = number(c.phone_evolution.rows);
    v["phone_evolution.row_spacing"] = number(c.phone_evolution.row_spacing);
    std::vector<double> prices;
    for (const std::int32_t p : c.economy.skin_prices) prices.push_back(p);
    v["shop.skin_prices"] = ContentValue::of(std::move(prices));
    // One name for each colour, counted from 0: three colours give shop.skin_colour_0,
    // shop.skin_colour_1 and shop.skin_colour_2.
    for (std::size_t i = 0; i < c.economy.skin_colours.size(); ++i)
        v["shop.skin_colour_" + std::to_string(i)] = ContentValue::of(c.economy.skin_colours[i]);
    return v;
}

// Builds the map once from a default config and keeps the names alone. Files are thus checked
// against the same names whatever the values of the running game are.
const std::vector<std::string>& contentValueNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& [name, value] : contentValues(GameConfig{})) out.push_back(name);
        return out;
    }();
    return names;
}

// ---------------------------------------------------------------------------------------------
// The library

struct ContentLibrary::Impl {
    // std::less<> lets the maps be searched with a string_view without making a string of it. The
    // documents are shared so that a template can hold one for itself.
    std::map<std::string, std::shared_ptr<const ContentDocument>, std::less<>> prefabs, scenes;
    // The values of the folder's tables that files name (tables/shoe_tiers.toml).
    ContentValues tables;

    const ContentDocument* prefab(std::string_view name) const {
        const auto it = prefabs.find(name);
        return it == prefabs.end() ? nullptr : it->second.get();
    }

    // Every prefab an instance names exists and has the parameters it sets.
    void link(const ContentDocument& doc) const {
        // A std::function because it calls itself for the children, which may be instances too.
        // Expressions are not looked at: only the prefab's name and the names of the parameters
        // are compared.
        const std::function<void(const ObjectEntry&)> visit = [&](const ObjectEntry& o) {
            if (!o.prefab.empty()) {
                const ContentDocument* p = prefab(o.prefab);
                if (!p) {
                    std::vector<std::string> names;
                    for (const auto& [n, d] : prefabs) names.push_back(n);
                    throw ContentError(doc.file + ":" + std::to_string(o.prefabLine) +
                                       ": unknown prefab '" + o.prefab + "' (expected one of " +
                                       joined(names) + ")");
                }
                // An instance may leave parameters out, and their defaults then apply. One the
                // prefab does not declare is refused with the names it does, or "none" for a
                // prefab without parameters.
                for (const auto& param : o.params) {
                    const std::string& key = param.first;
                    const Source& value = param.second;
                    const bool declared =
                        std::any_of(p->params.begin(), p->params.end(),
                                    [&](const auto& d) { return d.first == key; });
                    if (declared) continue;
                    std::vector<std::string> names;
                    for (const auto& d : p->params) names.push_back(d.first);
                    throw ContentError(doc.file + ":" + std::to_string(value.line) + ": prefab '" +
                                       o.prefab + "' has no parameter '" + key + "' (expected " +
                                       (names.empty() ? std::string("none") : joined(names)) + ")");
                }
            }
            for (const ObjectEntry& c : o.children) visit(c);
        };
        for (const ObjectEntry& o : doc.objects) visit(o);
    }

    // A prefab that uses itself, directly or through others, is refused.
    void checkLoops() const {
        std::map<std::string, int, std::less<>> state;  // 1 visiting, 2 done
        // A walk in depth with a mark for each prefab: 0 not seen, 1 on the path being walked, 2
        // finished. If a uses b and b uses a, the walk marks a and b with 1 and then meets a again
        // at 1, which is the loop. A prefab used twice side by side is at 2 the second time and
        // returns at once.
        const std::function<void(const ContentDocument&, int)> visit = [&](const ContentDocument& d,
                                                                           int depth) {
            if (depth > kMaxPrefabDepth)
                throw ContentError(d.file + ":1: prefabs used inside one another more than " +
                                   std::to_string(kMaxPrefabDepth) + " deep");
            int& s = state[d.name];
            if (s == 2) return;
            if (s == 1) throw ContentError(d.file + ":1: prefab '" + d.name + "' uses itself");
            s = 1;
            // Follows instances alone. A prefab named in a component's field is not walked,
            // because it is built from a template in a separate build and not inside this one.
            const std::function<void(const ObjectEntry&)> walk = [&](const ObjectEntry& o) {
                if (!o.prefab.empty())
                    if (const ContentDocument* p = prefab(o.prefab)) visit(*p, depth + 1);
                for (const ObjectEntry& c : o.children) walk(c);
            };
            for (const ObjectEntry& o : d.objects) walk(o);
            state[d.name] = 2;
        };
        for (const auto& [name, doc] : prefabs) visit(*doc, 0);
    }
};

namespace {

// ---------------------------------------------------------------------------------------------
// Building

struct PendingRef {
    engine::Component* component;
    const FieldSchema* field;
    // The object that carries the component; relative paths start from it.
    engine::SceneObject* base;
    std::string path;
    // Points at the file name inside the document. The builder shares ownership of the library,
    // which holds the document, so the pointer is good until finish() has run.
    const std::string* file;
    int line;
};

// Like a single reference, but all paths are found first and handed over together, because
// bindList takes the whole list in order.
struct PendingRefList {
    engine::Component* component;
    const FieldSchema* field;
    engine::SceneObject* base;
    std::vector<std::string> paths;
    const std::string* file;
    int line;
};

// A button whose click handler is set at the end of the build. The name is kept as text because
// the actions belong to the bindings, not to the content.
struct PendingAction {
    engine::Button* button;
    std::string action;
    const std::string* file;
    int line;
};

// Where a name gets its value while one document is built: what the instance or caller set, then
// the document's defaults, then the game's values. It holds bare pointers, so the maps must live
// as long as the scope is in use. A nested prefab gets a scope of its own and does not see the
// parameters of the file around it.
struct Scope {
    const ContentValues* params;
    const ContentValues* game;
    const ContentDocument* doc;
};

// Declared ahead because the two need each other: Builder makes templates that call this function,
// and the function runs a Builder.
void buildPrefabInto(const std::shared_ptr<const ContentLibrary::Impl>& lib,
                     const ContentDocument& doc, engine::World& world, engine::SceneObject* parent,
                     engine::SceneObject* into, const ContentBindings& bindings,
                     const ContentValues& overrides, engine::SceneObject** out);

// Carries out one build in two steps. object(), placed() and amend() make the objects and note
// references and actions as pending; finish() then binds them, when the objects they name exist.
// Whoever uses a Builder must call finish() at the end, or references and click handlers stay
// unset.
class Builder {
public:
    Builder(std::shared_ptr<const ContentLibrary::Impl> lib, engine::World& world,
            const ContentBindings& b)
        : self_(std::move(lib)), lib_(*self_), world_(world), bindings_(b) {
        // Without values from the caller the defaults of GameConfig serve. In that case game_
        // points at this object's own defaults_, so a Builder must not be copied or moved.
        if (!bindings_.values) {
            defaults_ = contentValues(GameConfig{});
            game_ = &defaults_;
        } else {
            game_ = bindings_.values.get();
        }
    }

    const ContentValues* game() const { return game_; }

    [[noreturn]] void fail(const Scope& s, int line, const std::string& what) const {
        throw ContentError(s.doc->file + ":" + std::to_string(line) + ": " + what);
    }

    // Works out an expression from the leaves up. A name alone may stand for a value of any type,
    // so "= gates.add_colour" can fill a colour field; once arithmetic is involved, the operands
    // must be numbers.
    ContentValue eval(const Expr& e, const Scope& s, int line) const {
        switch (e.op) {
            case Expr::Op::Number:
                return ContentValue::of(e.number);
            case Expr::Op::Name: {
                // The order decides which value wins: one that was set beats the document's
                // default, and both beat a game value of the same name. In an extended scene
                // params holds the values of the whole chain, so a later scene's value reaches the
                // objects of the earlier one.
                if (const auto it = s.params->find(e.name); it != s.params->end())
                    return it->second;
                for (const auto& [name, v] : s.doc->params)
                    if (name == e.name) return v;
                if (const auto it = s.game->find(e.name); it != s.game->end()) return it->second;
                if (const auto it = lib_.tables.find(e.name); it != lib_.tables.end())
                    return it->second;
                // Reading accepted the name, yet nothing here supplies it. That happens for the
                // shoe tier names when the folder has no such table: the names are known to the
                // reader in any case, but the values come from the file.
                fail(s, line,
                     "no value for '" + e.name + "'" +
                         (e.name.rfind("shoe_tiers.", 0) == 0
                              ? " (the content folder has no tables/shoe_tiers.toml)"
                              : ""));
            }
            default:
                break;
        }
        const auto number = [&](const Expr& x) {
            const ContentValue v = eval(x, s, line);
            if (v.type != ContentValue::Type::Number)
                fail(s, line, "arithmetic on a value that is not a number");
            // Each operand is cut to float before the operation, so the results match the rounding
            // of the game's float arithmetic. A number that stands alone is returned as the double
            // it was read as.
            return static_cast<float>(v.number);
        };
        if (e.op == Expr::Op::Negate) return ContentValue::of(static_cast<double>(-number(*e.a)));
        const float a = number(*e.a), b = number(*e.b);
        float r = 0;
        switch (e.op) {
            case Expr::Op::Add:
                r = a + b;
                break;
            case Expr::Op::Sub:
                r = a - b;
                break;
            case Expr::Op::Mul:
                r = a * b;
                break;
            case Expr::Op::Div:
                r = a / b;
                break;
            default:
                break;
        }
        // Division by zero ends here: 1 / 0 gives infinity and 0 / 0 gives NaN in float, and both
        // are refused, as is a result too large for a float. Otherwise such a value would spread
        // into positions and sizes.
        if (!std::isfinite(r)) fail(s, line, "the expression gives no finite number");
        return ContentValue::of(static_cast<double>(r));
    }

    // The literal comes first, so a list of plain numbers is returned as it is. Going through the
    // items is for lists with an expression in them: ["= x", 2] with x = 5 gives the list 5, 2.
    // The items must be numbers; lists of texts and paths are handled in properties().
    ContentValue value(const Source& src, const Scope& s) const {
        if (src.literal) return *src.literal;
        if (src.expr) return eval(*src.expr, s, src.line);
        std::vector<double> list;
        for (const Source& item : src.items) {
            const ContentValue v = value(item, s);
            if (v.type != ContentValue::Type::Number)
                fail(s, item.line, "expected a number in the list");
            list.push_back(v.number);
        }
        return ContentValue::of(std::move(list));
    }

    // The value of `src`: a literal where it is written, else worked out into `scratch`.
    const ContentValue& valueOf(const Source& src, const Scope& s, ContentValue& scratch) const {
        // Returns a reference to avoid copying literals, which matters for long lists. The result
        // may refer to `scratch`, so the caller has to keep that alive while using it.
        if (src.literal) return *src.literal;
        scratch = value(src, s);
        return scratch;
    }

    template <class T>
    T as(const Source& src, const Scope& s, std::string_view key,
         T (*convert)(const ContentValue&)) const {
        try {
            ContentValue scratch;
            return convert(valueOf(src, s, scratch));
        } catch (const ContentError& e) {
            // An error from eval() already names its file and line, seen by ".toml:" in the text,
            // and goes on unchanged. One from the conversion has no place yet and gets the line
            // and the key here. The test relies on document files being shown with their .toml
            // ending.
            if (std::string_view(e.what()).find(".toml:") != std::string_view::npos) throw;
            fail(s, src.line, "key '" + std::string(key) + "': " + e.what());
        }
    }

    // Builds one entry under `parent`; `into` is an object made already (a template's root).
    // The object's name: `forced` (an instance's name given to its prefab's root), else the
    // entry's own, else `piece` (a module's piece number), else `fallback` (a prefab's file name,
    // which never names an instance).
    engine::SceneObject& object(const ObjectEntry& e, engine::SceneObject* parent, const Scope& s,
                                engine::SceneObject* into = nullptr,
                                const std::string* forced = nullptr,
                                const std::string* piece = nullptr,
                                const std::string* fallback = nullptr, int depth = 0) {
        // Depth grows by one for each prefab entered and not for nested children, which are passed
        // the same depth. checkLoops() has refused loops when the library was assembled; this
        // bounds the recursion in the build itself.
        if (depth > kMaxPrefabDepth) fail(s, e.line, "prefabs nested too deeply");
        std::optional<std::string> own;
        if (e.name && !forced) own = as<std::string>(*e.name, s, "name", toText);
        // Null here means that nobody has named the object yet, and the prefab's root may then use
        // its own name. For an instance the result is passed on as `forced`, so a piece number
        // also wins over the name written in the prefab: an unnamed instance that is third in a
        // module is called "piece2".
        const std::string* name = forced ? forced : own ? &*own : piece;
        engine::SceneObject* made = nullptr;
        if (!e.prefab.empty()) {
            // Read without a null test because link() has made sure that every prefab named by an
            // instance exists. A library that skipped link() would fail here.
            const ContentDocument& p = *lib_.prefab(e.prefab);
            // What the instance sets; the prefab's defaults are looked up in its document.
            ContentValues params;
            // Worked out in the outer scope `s` before the inner scope exists, so the prefab sees
            // finished values and not expressions.
            for (const auto& [key, src] : e.params) params[key] = value(src, s);
            const Scope inner{&params, s.game, &p};
            // The prefab's root takes the place of the instance, under the instance's parent;
            // there is no extra object between them. Should that root be an instance as well, the
            // same happens once more with `into` and the name passed along.
            made =
                &object(p.objects.front(), parent, inner, into, name, nullptr, &p.name, depth + 1);
            for (std::size_t i = 1; i < p.objects.size(); ++i)
                placed(p.objects[i], *made, inner, depth + 1);
            // The instance's own keys override the prefab root's.
            properties(e, *made, s, /*instance=*/true);
        } else {
            // The root of a prefab falls back on the file's name, other unnamed objects on
            // "object". Paths find objects by name, so an object that others refer to needs a name
            // of its own.
            std::string chosen = name ? *name : fallback ? *fallback : std::string("object");
            if (into) {
                into->setName(std::move(chosen));
                // The template's root was made by the caller, parent included, so `parent` is not
                // used for it.
                made = into;
            } else {
                made = world_.createObject(std::move(chosen), parent).get();
            }
            // An object made already may carry components: the entry's set their fields as an
            // instance's set its prefab root's (a template's fresh root has none).
            properties(e, *made, s, /*instance=*/into != nullptr);
        }
        for (const ObjectEntry& c : e.children)
            object(c, made, s, nullptr, nullptr, nullptr, nullptr, depth);
        // Done last, after the fields and the children. Only a false value is acted on here.
        if (e.active && !as<bool>(*e.active, s, "active", toBool)) made->setActive(false);
        return *made;
    }

    // A top-level entry of a prefab or a module: under `root`, or under the object its parent
    // path names.
    void placed(const ObjectEntry& e, engine::SceneObject& root, const Scope& s, int depth,
                const std::string* overrideName = nullptr) {
        engine::SceneObject* parent = &root;
        // Looked up at once and not in finish(), because the object cannot be created without its
        // parent. The path starts at `root`, so "arm/hand" is the child hand of the root's child
        // arm.
        if (e.parent) parent = resolve(root, *e.parent);
        if (!parent) fail(s, e.line, "parent '" + *e.parent + "' names no object");
        object(e, parent, s, nullptr, nullptr, overrideName, nullptr, depth);
    }

    // A scene's entry that amends an object made already: its keys override the object's as an
    // instance's override its prefab's root, and its children are added after the object's own.
    void amend(const ObjectEntry& e, engine::SceneObject& o, const Scope& s) {
        properties(e, o, s, /*instance=*/true);
        for (const ObjectEntry& c : e.children) object(c, &o, s);
        if (e.active && !as<bool>(*e.active, s, "active", toBool)) o.setActive(false);
    }

    // Applies the keys that are written and leaves the rest alone, which is what makes an instance
    // override single settings of its prefab. With `instance` set, the look and the components
    // already there are changed; without it, components are added new, so a plain object may have
    // two of one type.
    void properties(const ObjectEntry& e, engine::SceneObject& o, const Scope& s, bool instance) {
        if (e.position) o.setLocalPosition(as<engine::Vec3>(*e.position, s, "position", toVec3));
        if (e.rotation)
            o.setLocalRotation(
                engine::Quat::fromEuler(as<engine::Vec3>(*e.rotation, s, "rotation", toVec3)));
        if (e.tag) o.setTag(as<std::string>(*e.tag, s, "tag", toText));
        if (e.rect) o.uiRect = as<engine::UiRect>(*e.rect, s, "rect", toRect);
        if (e.visual) {
            engine::Visual v = instance && o.visual ? *o.visual : engine::Visual{};
            v.shape = e.visual->shape;
            if (e.visual->size) v.size = as<engine::Vec3>(*e.visual->size, s, "size", toVec3);
            if (e.visual->color) v.color = as<engine::Color>(*e.visual->color, s, "color", toColor);
            if (e.visual->model) v.model = as<std::string>(*e.visual->model, s, "model", toText);
            o.visual = v;
        }
        if (e.scale) {
            // The engine's transforms carry no scale: it sizes the object's own look.
            const engine::Vec3 k = as<engine::Vec3>(*e.scale, s, "scale", toVec3);
            if (o.visual) {
                // Multiplies the size the look has at this moment, so it must come after the
                // visual is set. Scales also add up through an instance: a size of 1, 2, 1 with
                // scale 2, 2, 2 in the prefab is 2, 4, 2, and an instance with scale 0.5, 0.5, 0.5
                // brings it back to 1, 2, 1. An object without a visual is not changed.
                engine::Vec3& size = o.visual->size;
                size = {size.x * k.x, size.y * k.y, size.z * k.z};
            }
        }
        for (const ComponentEntry& c : e.components) {
            // find() looks for exactly this type, so an instance's entry meets the prefab's
            // component and sets fields on it. If there is none, the component is added, so an
            // instance can also bring components its prefab lacks.
            engine::Component* comp = instance ? c.schema->find(o) : nullptr;
            if (!comp) comp = &c.schema->add(o);
            for (const auto& [field, src] : c.fields) {
                // Lists of paths and of texts are handled before valueOf(), which accepts nothing
                // but numbers in a list that is not a literal.
                if (field->kind == FieldKind::RefList) {
                    if (!src.isList)
                        fail(s, src.line,
                             "field '" + field->name + "' of " + c.schema->name +
                                 ": expected a list of paths [\"a\", \"b\"]");
                    std::vector<std::string> paths;
                    for (const Source& item : src.items) {
                        const ContentValue v = value(item, s);
                        if (v.type != ContentValue::Type::Text)
                            fail(s, item.line,
                                 "field '" + field->name + "' of " + c.schema->name +
                                     ": expected a path (a text) in the list");
                        paths.push_back(v.text);
                    }
                    // The paths are worked out now, while the scope exists, and looked up in
                    // finish(). The scope itself is not kept.
                    lists_.push_back({comp, field, &o, std::move(paths), &s.doc->file, src.line});
                    continue;
                }
                if (field->kind == FieldKind::TextList) {
                    const auto where = "field '" + field->name + "' of " + c.schema->name;
                    if (!src.isList) fail(s, src.line, where + ": expected a list of texts");
                    std::vector<std::string> texts;
                    for (const Source& item : src.items) {
                        ContentValue v = value(item, s);
                        if (v.type != ContentValue::Type::Text)
                            fail(s, item.line, where + ": expected a text in the list");
                        texts.push_back(std::move(v.text));
                    }
                    field->setTexts(*comp, std::move(texts));
                    continue;
                }
                ContentValue scratch;
                const ContentValue& v = valueOf(src, s, scratch);
                try {
                    switch (field->kind) {
                        case FieldKind::Prefab: {
                            const std::string name = toText(v);
                            // The name may come from an expression, so it is looked up here and
                            // not in link(). An unknown one is therefore found when the object is
                            // built.
                            const auto it = lib_.prefabs.find(name);
                            if (it == lib_.prefabs.end())
                                throw ContentError("no prefab named '" + name + "'");
                            engine::Template t;
                            t.name = it->first;
                            // Built later, when the scene's generators are gone.
                            ContentBindings later = bindings_;
                            later.generators = nullptr;
                            // The template may run long after this build, so it takes shares of
                            // the library and the document and a copy of the bindings; a reference
                            // to bindings_ could be gone by then. Each run is a build of its own,
                            // with its own finish(), and uses the prefab's default parameters.
                            t.build = [impl = self_, doc = it->second,
                                       bindings = later](engine::SceneObject& root) {
                                buildPrefabInto(impl, *doc, root.world(), root.parent(), &root,
                                                bindings, {}, nullptr);
                            };
                            field->setTemplate(*comp, std::move(t));
                            break;
                        }
                        case FieldKind::Ref:
                            refs_.push_back({comp, field, &o, toText(v), &s.doc->file, src.line});
                            break;
                        case FieldKind::Action:
                            // The cast is not checked at run time, so a schema may use
                            // FieldKind::Action only for a component that is an engine::Button.
                            actions_.push_back({static_cast<engine::Button*>(comp), toText(v),
                                                &s.doc->file, src.line});
                            break;
                        default:
                            // Every other kind is set at once. A ContentError from the setter has
                            // no place, which the catch below adds.
                            field->set(*comp, v);
                    }
                } catch (const ContentError& err) {
                    fail(s, src.line,
                         "field '" + field->name + "' of " + c.schema->name + ": " + err.what());
                }
            }
            // After the fields, so they are set whether or not the component ends up enabled. Here
            // too only false is acted on.
            if (c.enabled && !as<bool>(*c.enabled, s, "enabled", toBool)) comp->setEnabled(false);
        }
    }

    // A path from `base`; one that starts with "/" is from the world's roots (its first name a
    // root object: in a scene, one of its top-level objects).
    static engine::SceneObject* resolve(engine::SceneObject& base, std::string_view path) {
        engine::SceneObject* at = &base;
        if (!path.empty() && path.front() == '/') {
            path.remove_prefix(1);
            const std::size_t slash = path.find('/');
            at = rootNamed(base.world(), path.substr(0, slash));
            path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        }
        // Takes one name at a time: ".." goes up, "." and empty parts stay, and anything else goes
        // to the child of that name. From an object "left", the path "../right/lamp" goes to its
        // parent, then to right, then to lamp. An empty path gives the base itself, and a step
        // that leads nowhere gives null, which the callers report.
        while (at && !path.empty()) {
            const std::size_t slash = path.find('/');
            const std::string_view part = path.substr(0, slash);
            if (part == "..")
                at = at->parent();
            else if (part != "." && !part.empty())
                at = at->findChild(std::string(part));
            path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        }
        return at;
    }

    // The first root of the world with that name (the latest scene's objects come after any that
    // survived a load, so the survivor is found where a scene's copy of it stands).
    static engine::SceneObject* rootNamed(engine::World& world, std::string_view name) {
        // The name must match in full. A linear search is enough here, as it is made only for
        // paths that start at the world's roots and not for each object.
        for (const auto& r : world.roots())
            if (r && r->name() == name) return r.get();
        return nullptr;
    }

    // Binds the references and actions once every object of the build exists.
    void finish() {
        // The place of a field, for its error only: a build with many references makes no text.
        const auto where = [](const auto& r) {
            return *r.file + ":" + std::to_string(r.line) + ": field '" + r.field->name + "': ";
        };
        for (const PendingRefList& r : lists_) {
            std::vector<engine::SceneObject*> targets;
            for (const std::string& path : r.paths) {
                engine::SceneObject* target = resolve(*r.base, path);
                if (!target)
                    throw ContentError(where(r) + "'" + path + "' names no object (from '" +
                                       r.base->name() + "')");
                targets.push_back(target);
            }
            // bindList answers with an index into targets. One target was added for each path, in
            // order, so the same index finds the path to name in the error.
            if (const int bad = r.field->bindList(*r.component, targets); bad >= 0)
                throw ContentError(where(r) + "object '" + r.paths[static_cast<std::size_t>(bad)] +
                                   "' has no " + r.field->target);
        }
        lists_.clear();
        for (const PendingRef& r : refs_) {
            engine::SceneObject* target = resolve(*r.base, r.path);
            // A build made alone, as checkBuilds() does, has none of the scene's other objects, so
            // a path from the world's roots may lead nowhere and is passed over. A relative path
            // must still be found, and so must a target that exists but lacks the component.
            if (!target && bindings_.alone && !r.path.empty() && r.path.front() == '/') continue;
            if (!target)
                throw ContentError(where(r) + "'" + r.path + "' names no object (from '" +
                                   r.base->name() + "')");
            if (!r.field->bind(*r.component, *target))
                throw ContentError(where(r) + "object '" + r.path + "' has no " + r.field->target);
        }
        // Without an action table the buttons are left as they are and no name is checked. With
        // one, an unknown action is an error.
        if (bindings_.actions)
            for (const PendingAction& a : actions_) {
                const auto it = bindings_.actions->find(a.action);
                if (it == bindings_.actions->end())
                    throw ContentError(*a.file + ":" + std::to_string(a.line) +
                                       ": this scene has no action '" + a.action + "'");
                // The table's entry is a maker: it is called now with the button's object and
                // returns the handler that is run on a click.
                a.button->onClick = it->second(a.button->object());
            }
        // Emptied so that a second finish() would not bind the same references again.
        refs_.clear();
        actions_.clear();
    }

    const ContentLibrary::Impl& lib() const { return lib_; }

private:
    std::shared_ptr<const ContentLibrary::Impl> self_;
    const ContentLibrary::Impl& lib_;
    engine::World& world_;
    const ContentBindings& bindings_;
    ContentValues defaults_;
    const ContentValues* game_ = nullptr;
    std::vector<PendingRef> refs_;
    std::vector<PendingRefList> lists_;
    std::vector<PendingAction> actions_;
};

// A module has no root entry in its file: its pieces are put under the object the caller made,
// which is given the module's name. Modules declare no parameters, so the map of set values is
// empty.
void buildModule(const std::shared_ptr<const ContentLibrary::Impl>& lib, const ContentDocument& doc,
                 engine::SceneObject& root, const ContentBindings& bindings) {
    Builder b(lib, root.world(), bindings);
    const ContentValues none;
    const Scope s{&none, b.game(), &doc};
    root.setName(doc.name);
    for (std::size_t i = 0; i < doc.objects.size(); ++i) {
        // The number is the place in the file, counting pieces that have names of their own: if
        // the second of three is named, the others are piece0 and piece2. Putting a piece in
        // between changes the names after it, which paths may use.
        const std::string piece = "piece" + std::to_string(i);
        b.placed(doc.objects[i], root, s, 0, &piece);
    }
    b.finish();
}

// Builds a whole prefab, either on `into`, an object made already, or as a new object under
// `parent` when `into` is null. `overrides` are the values for its parameters, used ahead of the
// defaults. `out`, where given, is set only after finish() has succeeded.
void buildPrefabInto(const std::shared_ptr<const ContentLibrary::Impl>& lib,
                     const ContentDocument& doc, engine::World& world, engine::SceneObject* parent,
                     engine::SceneObject* into, const ContentBindings& bindings,
                     const ContentValues& overrides, engine::SceneObject** out) {
    Builder b(lib, world, bindings);
    const Scope s{&overrides, b.game(), &doc};
    engine::SceneObject& root =
        b.object(doc.objects.front(), parent, s, into, nullptr, nullptr, &doc.name);
    for (std::size_t i = 1; i < doc.objects.size(); ++i) b.placed(doc.objects[i], root, s, 0);
    b.finish();
    if (out) *out = &root;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

namespace {

// A file's text with two paths: `relative` uses "/" and decides what the file is, while `shown` is
// what errors print and the key to documents parsed ahead.
struct FileText {
    std::string relative;  // "sets/classic/modules/module_pairs.toml"
    std::string shown;
    std::string text;
    bool fromFolder = false;  // read from a content folder, as a parse ahead reads it
};

// What a file of a content folder holds, by where it lies: its kind and the name it goes by (and
// a module's set); none for a file that is no content.
struct DocumentPlace {
    ContentDocument::Kind kind;
    std::string name;
    std::string set;
};

// Goes by the path alone. "prefabs/gates/pair.toml" is the prefab "pair", at any depth below
// prefabs; "sets/classic/set.toml" is the set "classic", named after its folder;
// "sets/classic/modules/pairs.toml" is the module "pairs" of that set. Sets are matched by exact
// depth, so a file in a folder below modules is no content.
std::optional<DocumentPlace> documentPlace(const fs::path& rel) {
    if (rel.extension() != ".toml") return std::nullopt;
    std::vector<std::string> parts;
    for (const auto& p : rel) parts.push_back(p.string());
    const std::string stem = rel.stem().string();
    using Kind = ContentDocument::Kind;
    if (parts.size() >= 2 && parts[0] == "prefabs") return DocumentPlace{Kind::Prefab, stem, {}};
    if (parts.size() >= 2 && parts[0] == "scenes") return DocumentPlace{Kind::Scene, stem, {}};
    if (parts.size() == 3 && parts[0] == "sets" && parts[2] == "set.toml")
        return DocumentPlace{Kind::Set, parts[1], {}};
    if (parts.size() == 4 && parts[0] == "sets" && parts[2] == "modules")
        return DocumentPlace{Kind::Module, stem, parts[1]};
    return std::nullopt;
}

constexpr const char* kShoeTiersFile = "tables/shoe_tiers.toml";

// The content files of a folder, in the order a load reads them (each subfolder sorted).
std::vector<fs::path> contentFilePaths(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const char* sub : {"prefabs", "scenes", "sets"}) {
        const fs::path dir = folder / sub;
        if (!fs::is_directory(dir, ec)) continue;
        std::vector<fs::path> found;
        for (auto it = fs::recursive_directory_iterator(dir, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec) && it->path().extension() == ".toml")
                found.push_back(it->path());
        // A directory is listed in no set order, so it is sorted to make the list the same on each
        // run. sameFiles() compares two such lists one by one and needs that. A missing subfolder
        // is simply left out.
        std::sort(found.begin(), found.end());
        out.insert(out.end(), found.begin(), found.end());
    }
    // The tables that files name are read with them (the other tables are read where they are
    // used).
    const fs::path tiers = folder / kShoeTiersFile;
    if (fs::is_regular_file(tiers, ec)) out.push_back(tiers);
    return out;
}

// A document parsed ahead of a load (ContentParseAhead). A document depends only on its text,
// path and place, and is never changed once parsed, so one may serve every library that reads
// the same text.
struct ParsedAhead {
    std::string text;
    ContentDocument::Kind kind;
    std::string name;
    std::shared_ptr<ContentDocument> document;
};

// A library assembled ahead, with the files as they were read then: a load that reads the same
// files takes the library.
struct LibraryAhead {
    std::vector<FileText> files;
    std::shared_ptr<const ContentLibrary> library;
};
// What was parsed ahead, made on first use and kept for the process.
struct Ahead {
    std::mutex mutex;
    std::map<std::string, ParsedAhead, std::less<>> documents;   // by the file's path as shown
    std::map<std::string, LibraryAhead, std::less<>> libraries;  // by the folder
};
Ahead& ahead() {
    // A local static is made on first use, and C++ makes that safe between threads. What it holds
    // is guarded by its mutex, which must be held for every access to the maps.
    static Ahead kept;
    return kept;
}

// Compares the full texts, not sizes or times, so any edit to a file is noticed. With four
// iterators std::equal also answers false when the number of files differs.
bool sameFiles(const std::vector<FileText>& a, const std::vector<FileText>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.relative == y.relative && x.shown == y.shown && x.text == y.text;
    });
}

// The file's document: the one parsed ahead when its text is the same, else parsed now.
std::shared_ptr<ContentDocument> parsedDocument(const FileText& f, const DocumentPlace& place) {
    {
        // The lock covers the lookup only; the parse after the block runs without it. The kind and
        // name are compared as well as the text, since both went into the document.
        const std::lock_guard lock(ahead().mutex);
        const auto it = ahead().documents.find(f.shown);
        if (it != ahead().documents.end() && it->second.kind == place.kind &&
            it->second.name == place.name && it->second.text == f.text)
            return it->second.document;
    }
    return parseDocument(f.text, f.shown, place.name, place.kind);
}

}  // namespace

struct LibraryAssembler {
    static std::shared_ptr<const ContentLibrary> assemble(const std::vector<FileText>& files,
                                                          fs::path folder);
};

// Builds a library from texts in memory: first each file is parsed and sorted by its place, then
// what one file says of another is checked, and the sets are put together last. Nothing is handed
// out before the end, so a fault in one file throws and leaves no half-made library.
std::shared_ptr<const ContentLibrary> LibraryAssembler::assemble(const std::vector<FileText>& files,
                                                                 fs::path folder) {
    auto impl = std::make_shared<ContentLibrary::Impl>();
    std::map<std::string, std::shared_ptr<ContentDocument>> setDocs;
    std::map<std::string, std::vector<std::shared_ptr<ContentDocument>>> setModules;
    std::size_t count = 0;
    for (const FileText& f : files) {
        if (f.relative == kShoeTiersFile) {
            // This one table is taken for its values and is not counted as a document. The test
            // must come before documentPlace(), which knows no tables and would have it skipped.
            impl->tables = shoeTierValues(readShoeTiers(f.text, f.shown));
            continue;
        }
        const std::optional<DocumentPlace> place = documentPlace(f.relative);
        if (!place) continue;  // not content (the C++ beside it, notes)
        // Texts that did not come from a folder are parsed afresh and do not touch what was parsed
        // ahead.
        auto d = f.fromFolder ? parsedDocument(f, *place)
                              : parseDocument(f.text, f.shown, place->name, place->kind);
        const std::string& name = place->name;
        switch (place->kind) {
            case ContentDocument::Kind::Prefab:
                // Names are the file's stem without its folders, so prefabs/a/gate.toml and
                // prefabs/b/gate.toml clash and the second is refused. Modules go by set and are
                // checked further down.
                if (!impl->prefabs.emplace(name, d).second)
                    throw ContentError(f.shown + ":1: a second prefab named '" + name + "'");
                break;
            case ContentDocument::Kind::Scene:
                if (!impl->scenes.emplace(name, d).second)
                    throw ContentError(f.shown + ":1: a second scene named '" + name + "'");
                break;
            case ContentDocument::Kind::Set:
                setDocs[name] = d;
                break;
            case ContentDocument::Kind::Module:
                setModules[place->set].push_back(d);
                break;
        }
        ++count;
    }
    // Waits until every file is in, because a file may use a prefab that is read after it. Linking
    // also comes before checkLoops().
    for (const auto& [name, doc] : impl->prefabs) impl->link(*doc);
    for (const auto& [name, doc] : impl->scenes) impl->link(*doc);
    for (const auto& [set, mods] : setModules)
        for (const auto& doc : mods) impl->link(*doc);
    impl->checkLoops();
    // A scene extends one that exists, and no chain of them comes back to itself.
    for (const auto& [name, doc] : impl->scenes) {
        int depth = 0;
        // Follows the chain to a scene that extends nothing. In a loop there is no such scene, so
        // the depth goes on growing until it passes the limit. buildScene() and the walk below
        // follow the same chain without a limit and rely on this check.
        for (const ContentDocument* d = doc.get(); !d->extends.empty(); ++depth) {
            const auto it = impl->scenes.find(d->extends);
            if (it == impl->scenes.end())
                throw ContentError(d->file + ":" + std::to_string(d->extendsLine) +
                                   ": extends: no scene named '" + d->extends + "'");
            if (depth > kMaxPrefabDepth)
                throw ContentError(doc->file + ":" + std::to_string(doc->extendsLine) +
                                   ": scenes extend one another in a loop");
            d = it->second.get();
        }
        // The second half of the check that Reader::knownName() put off: each name must be a
        // parameter of this scene or of one it extends. The parameters passed on the way are
        // gathered for the error.
        for (const auto& [used, line] : doc->deferredNames) {
            bool declared = false;
            std::vector<std::string> names;
            for (const ContentDocument* d = doc.get(); d && !declared;
                 d = d->extends.empty() ? nullptr : impl->scenes.at(d->extends).get())
                for (const auto& p : d->params) {
                    declared = declared || p.first == used;
                    names.push_back(p.first);
                }
            if (!declared)
                throw ContentError(doc->file + ":" + std::to_string(line) + ": unknown name '" +
                                   used +
                                   "' (expected a parameter of this scene or of those it "
                                   "extends (" +
                                   joined(names) + ") or a game value)");
        }
    }

    auto lib = std::shared_ptr<ContentLibrary>(new ContentLibrary());
    lib->folder_ = std::move(folder);
    lib->documents_ = count;
    for (const auto& [set, mods] : setModules)
        if (!setDocs.count(set))
            throw ContentError(mods.front()->file + ":1: the folder sets/" + set +
                               " has modules but no set.toml");
    // Sets in an order where every included set comes first.
    std::set<std::string> done;
    // Makes a set after those it includes, by calling itself for them. A set is marked done only
    // when it is finished, so in a loop of includes the calls go on until the depth passes 8 and
    // the error is thrown. One included by two others is made once.
    const std::function<void(const std::string&, int)> make = [&](const std::string& name,
                                                                  int depth) {
        if (done.count(name)) return;
        const ContentDocument& doc = *setDocs.at(name);
        if (depth > 8) throw ContentError(doc.file + ":1: sets include one another in a loop");
        ContentSet set;
        set.name = name;
        set.file = doc.file;
        set.startModule = doc.start;
        // The start is looked for among the prefabs and not among the modules; moduleTemplate()
        // falls back on prefabs for a name that is no module.
        if (!impl->prefab(doc.start))
            throw ContentError(doc.file + ":" + std::to_string(doc.startLine) + ": start '" +
                               doc.start + "' is no prefab");
        std::vector<std::string> order;
        for (const std::string& inc : doc.include) {
            if (!setDocs.count(inc))
                throw ContentError(doc.file + ":1: include: no set named '" + inc + "'");
            make(inc, depth + 1);
            const ContentSet& other = lib->sets_.at(inc);
            for (const auto& [n, m] : other.modules) set.modules[n] = m;
            for (const auto& [n, f] : other.scenes) set.scenes[n] = f;
            // The default order takes over the included set's pool, while all of its modules
            // become known. If that set has modules a and b but pools only a, this one gets a by
            // default and may still name b in a pool of its own.
            order.insert(order.end(), other.pool.begin(), other.pool.end());
        }
        auto own = setModules[name];
        // Sorted by name, so the default pool does not depend on the order in which the files were
        // handed in.
        std::sort(own.begin(), own.end(),
                  [](const auto& a, const auto& b) { return a->name < b->name; });
        for (const auto& m : own) {
            // A module may not share a name with one from an included set, so a set cannot replace
            // an included module by writing its own.
            if (set.modules.count(m->name))
                throw ContentError(m->file + ":1: a second module named '" + m->name + "'");
            set.modules[m->name] = ModuleInfo{m->name, m->difficulty, m->file, m};
            order.push_back(m->name);
        }
        // A pool that is written out replaces the gathered order completely, and may name included
        // modules as well as the set's own.
        if (doc.pool) {
            for (const std::string& n : *doc.pool)
                if (!set.modules.count(n))
                    throw ContentError(doc.file + ":" + std::to_string(doc.poolLine) +
                                       ": pool: no module named '" + n + "' in this set");
            set.pool = *doc.pool;
        } else {
            set.pool = order;
        }
        if (set.pool.empty()) throw ContentError(doc.file + ":1: the set's pool has no module");
        for (const auto& [scene, file] : doc.scenes) {
            if (!impl->scenes.count(file))
                throw ContentError(doc.file + ":" + std::to_string(doc.scenesLine) +
                                   ": scenes: " + scene + ": no scene file named '" + file + "'");
            // Set after the included sets' scenes were copied in, so the set's own choice for a
            // game scene wins.
            set.scenes[scene] = file;
        }
        lib->sets_.emplace(name, std::move(set));
        done.insert(name);
    };
    for (const auto& [name, doc] : setDocs) make(name, 0);
    // Moved in last: the lambda above uses impl until all sets are made. From here on the library
    // holds it as const.
    lib->impl_ = std::move(impl);
    return lib;
}

// Reads all files each time, even when a library was made ahead, since only the texts can tell
// whether that one still fits. If one file differs, the library is assembled again, and
// parsedDocument() can still take the unchanged documents from those parsed ahead.
std::shared_ptr<const ContentLibrary> ContentLibrary::load(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw ContentError(folder.string() + ": no such content folder");
    std::vector<FileText> files;
    for (const fs::path& p : contentFilePaths(folder)) {
        const engine::TextFile t = engine::readTextFile(p.string(), kMaxContentFileBytes);
        if (!t.ok) throw ContentError(p.string() + ": " + t.error);
        files.push_back({p.lexically_relative(folder).generic_string(), p.string(), t.text, true});
    }
    {
        // The lock ends with the block, before assemble() is called. It has to: assemble() locks
        // the same mutex through parsedDocument(), and a std::mutex must not be locked twice by
        // one thread.
        const std::lock_guard lock(ahead().mutex);
        const auto it = ahead().libraries.find(folder.string());
        if (it != ahead().libraries.end() && sameFiles(it->second.files, files))
            return it->second.library;
    }
    return LibraryAssembler::assemble(files, folder);
}

// Lists the files without reading them. texts_ gets one place for each file, so both go by the
// same index. A folder that does not exist gives no files and no error; load() is what reports it.
ContentParseAhead::ContentParseAhead(const fs::path& folder) : folder_(folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) files_ = contentFilePaths(folder);
    texts_.resize(files_.size());
}

// Does a part of the work on each call and returns true while there is more to do. With 5 files
// and a count of 2 the calls stop at 2, 4 and 5 files, the fourth call assembles the library and
// returns false, and later calls return false at once. next_ beyond the number of files marks that
// end.
bool ContentParseAhead::step(std::size_t count) {
    if (next_ > files_.size()) return false;
    if (next_ == files_.size()) {
        // The files read, a step of its own: the library, unless a file was not good.
        ++next_;
        // With one unreadable or faulty file no library is made, but the documents that did parse
        // are kept and still save load() their parsing.
        if (!allRead_ || files_.empty()) return false;
        std::vector<FileText> files;
        for (std::size_t i = 0; i < files_.size(); ++i)
            files.push_back({files_[i].lexically_relative(folder_).generic_string(),
                             files_[i].string(), std::move(texts_[i]), true});
        texts_.clear();
        try {
            // Made before the lock is taken, because assemble() takes the same lock for each
            // document. The files are moved into the record only afterwards; they are what load()
            // compares with.
            auto library = LibraryAssembler::assemble(files, folder_);
            const std::lock_guard lock(ahead().mutex);
            ahead().libraries.insert_or_assign(folder_.string(),
                                               LibraryAhead{std::move(files), std::move(library)});
        } catch (const ContentError&) {
            // The load assembles it again and reports it.
        }
        return false;
    }
    for (; count > 0 && next_ < files_.size(); --count, ++next_) {
        const fs::path& p = files_[next_];
        const std::optional<DocumentPlace> place = documentPlace(p.lexically_relative(folder_));
        engine::TextFile t = engine::readTextFile(p.string(), kMaxContentFileBytes);
        allRead_ = allRead_ && t.ok;
        // The table of shoe tiers has no place and is not parsed here. Its text is still kept
        // below, since the library made ahead must have the same list of files as a load.
        if (place && t.ok) {
            try {
                auto doc = parseDocument(t.text, p.string(), place->name, place->kind);
                const std::lock_guard lock(ahead().mutex);
                ahead().documents.insert_or_assign(
                    p.string(), ParsedAhead{t.text, place->kind, place->name, std::move(doc)});
            } catch (const ContentError&) {
                allRead_ = false;  // the load reads it again and reports it
            }
        }
        // Moved last, after the parse and the copy in ParsedAhead have used it.
        texts_[next_] = std::move(t.text);
    }
    return true;
}

// For texts held in memory, keyed by paths like "sets/classic/set.toml". The same checks apply as
// for a folder, and shownFolder serves for the error texts, with nothing read from disk.
std::shared_ptr<const ContentLibrary> ContentLibrary::fromTexts(
    const std::map<std::string, std::string>& texts, const std::string& shownFolder) {
    std::vector<FileText> files;
    for (const auto& [rel, text] : texts) files.push_back({rel, shownFolder + "/" + rel, text});
    return LibraryAssembler::assemble(files, shownFolder);
}

const ContentSet* ContentLibrary::set(std::string_view name) const {
    const auto it = sets_.find(name);
    return it == sets_.end() ? nullptr : &it->second;
}

std::vector<std::string> ContentLibrary::setNames() const {
    std::vector<std::string> out;
    for (const auto& [n, s] : sets_) out.push_back(n);
    return out;
}

bool ContentLibrary::hasPrefab(std::string_view name) const { return impl_->prefab(name); }
bool ContentLibrary::hasScene(std::string_view name) const {
    return impl_->scenes.find(name) != impl_->scenes.end();
}
std::vector<std::string> ContentLibrary::prefabNames() const {
    std::vector<std::string> out;
    for (const auto& [n, d] : impl_->prefabs) out.push_back(n);
    return out;
}

// Looks among the set's modules first and then among the prefabs, so a set's start can be asked
// for in the same way as its modules. A name that is neither gives the empty template of
// prefabTemplate().
engine::Template ContentLibrary::moduleTemplate(const ContentSet& set, std::string_view name,
                                                const ContentBindings& bindings) const {
    const auto it = set.modules.find(name);
    if (it == set.modules.end()) return prefabTemplate(name, bindings);
    engine::Template t;
    t.name = it->second.name;
    // The template keeps shares of the library's contents and a copy of the bindings, so it can
    // still build when the ContentLibrary object itself is gone.
    t.build = [impl = impl_, doc = it->second.document, bindings](engine::SceneObject& root) {
        buildModule(impl, *doc, root, bindings);
    };
    return t;
}

engine::Template ContentLibrary::prefabTemplate(std::string_view name,
                                                const ContentBindings& bindings) const {
    const auto it = impl_->prefabs.find(name);
    // An unknown name gives an empty template and no error, unlike instantiatePrefab() and
    // buildPrefabOnto(), which throw.
    if (it == impl_->prefabs.end()) return {};
    engine::Template t;
    t.name = it->first;
    t.build = [impl = impl_, doc = it->second, bindings](engine::SceneObject& root) {
        buildPrefabInto(impl, *doc, root.world(), root.parent(), &root, bindings, {}, nullptr);
    };
    return t;
}

// Builds the scene and those it extends in one pass with a single Builder, the earliest scene
// first. The entries run in the order written, and an entry may use as parent, or amend, what an
// earlier one made. References are bound after the last scene, so they may point forward, even
// from an extended scene to one that extends it.
void ContentLibrary::buildScene(std::string_view name, engine::World& world,
                                const ContentBindings& bindings) const {
    const auto it = impl_->scenes.find(name);
    if (it == impl_->scenes.end())
        throw ContentError(folder_.string() + "/scenes: no scene named '" + std::string(name) +
                           "'");
    // The chain of scenes from the one extended first to this one; their parameters in one
    // scope, a later scene's value over an earlier one's.
    std::vector<const ContentDocument*> chain;
    for (const ContentDocument* d = it->second.get(); d;) {
        // Inserted at the front, so the walk from the last scene down leaves the chain with the
        // one extended first at its head. That order matters twice: later parameters overwrite
        // earlier ones, and later entries amend what is there.
        chain.insert(chain.begin(), d);
        d = d->extends.empty() ? nullptr : impl_->scenes.at(d->extends).get();
    }
    ContentValues params;
    for (const ContentDocument* d : chain)
        for (const auto& [key, v] : d->params) params[key] = v;
    Builder b(impl_, world, bindings);
    std::vector<engine::SceneObject*> roots;
    // A top-level name: one of this build's roots, else one a generator or a survivor made.
    const auto top = [&](std::string_view path) -> engine::SceneObject* {
        const std::string first(path.substr(0, path.find('/')));
        const std::string_view rest =
            path.size() > first.size() ? path.substr(first.size() + 1) : std::string_view();
        for (engine::SceneObject* r : roots)
            if (r->name() == first) return Builder::resolve(*r, rest);
        engine::SceneObject* r = Builder::rootNamed(world, first);
        return r ? Builder::resolve(*r, rest) : nullptr;
    };
    for (const ContentDocument* doc : chain) {
        const Scope s{&params, b.game(), doc};
        for (const ObjectEntry& e : doc->objects) {
            if (!e.generate.empty()) {
                // Without generators the entry is passed over. Later entries that put things under
                // generated objects would then find no parent, which is why checkBuilds() leaves
                // such scenes out.
                if (!bindings.generators) continue;
                const auto g = bindings.generators->find(e.generate);
                if (g == bindings.generators->end())
                    b.fail(s, e.line, "this scene has no generator '" + e.generate + "'");
                ContentValues values;
                // Worked out in the scene's scope, so a generator gets finished values and no
                // expressions. It gets only the parameters written on the entry.
                for (const auto& [key, src] : e.params) values[key] = b.value(src, s);
                try {
                    g->second(world, values);
                } catch (const ContentError& err) {
                    // A generator may build content itself, and an error from there names its
                    // place already. Others get the line of this entry.
                    if (std::string_view(err.what()).find(".toml:") != std::string_view::npos)
                        throw;
                    b.fail(s, e.line, "generate '" + e.generate + "': " + err.what());
                }
                continue;
            }
            if (!e.amend.empty()) {
                engine::SceneObject* o = top(e.amend);
                if (!o) b.fail(s, e.line, "amend '" + e.amend + "' names no object");
                b.amend(e, *o, s);
                continue;
            }
            engine::SceneObject* parent = nullptr;
            if (e.parent) {
                parent = top(*e.parent);
                if (!parent) b.fail(s, e.line, "parent '" + *e.parent + "' names no object");
            }
            engine::SceneObject& o = b.object(e, parent, s);
            // Only the objects without a parent are roots. Those a generator made are not noted
            // here and are found through the world.
            if (!parent) roots.push_back(&o);
        }
    }
    b.finish();
}

// Looks through the whole chain, as a scene also generates what one it extends generates. The top
// entries are enough, because the reader refuses `generate` on nested ones. An unknown scene gives
// false.
bool ContentLibrary::sceneGenerates(std::string_view name) const {
    const auto it = impl_->scenes.find(name);
    for (const ContentDocument* d = it == impl_->scenes.end() ? nullptr : it->second.get(); d;) {
        for (const ObjectEntry& e : d->objects)
            if (!e.generate.empty()) return true;
        d = d->extends.empty() ? nullptr : impl_->scenes.at(d->extends).get();
    }
    return false;
}

// A game scene that the set does not map goes by its own name as the name of the scene file.
std::string ContentSet::sceneFile(std::string_view name) const {
    const auto it = scenes.find(name);
    return it == scenes.end() ? std::string(name) : it->second;
}

// Builds a new object under `parent`, with `params` used ahead of the prefab's defaults. The names
// in `params` are not compared with the declared ones, as link() does for instances in files.
engine::SceneObject& ContentLibrary::instantiatePrefab(std::string_view name, engine::World& world,
                                                       engine::SceneObject* parent,
                                                       const ContentBindings& bindings,
                                                       const ContentValues& params) const {
    const auto it = impl_->prefabs.find(name);
    if (it == impl_->prefabs.end())
        throw ContentError(folder_.string() + "/prefabs: no prefab named '" + std::string(name) +
                           "'");
    engine::SceneObject* out = nullptr;
    buildPrefabInto(impl_, *it->second, world, parent, nullptr, bindings, params, &out);
    return *out;
}

// Uses an object made already as the prefab's root: it takes the prefab's name, and the components
// it has get their fields set rather than a second copy added.
void ContentLibrary::buildPrefabOnto(std::string_view name, engine::SceneObject& root,
                                     const ContentBindings& bindings) const {
    const auto it = impl_->prefabs.find(name);
    if (it == impl_->prefabs.end())
        throw ContentError(folder_.string() + "/prefabs: no prefab named '" + std::string(name) +
                           "'");
    buildPrefabInto(impl_, *it->second, root.world(), root.parent(), &root, bindings, {}, nullptr);
}

// Builds each prefab, module and scene once to find what reading cannot see: paths that lead
// nowhere, expressions without a finite result, fields that refuse a value. Each gets a world of
// its own, so nothing can be found by accident among the objects of another. The first fault
// throws and ends the check.
void ContentLibrary::checkBuilds() const {
    ContentBindings none;
    none.alone = true;
    for (const auto& [name, doc] : impl_->prefabs) {
        engine::World world;
        instantiatePrefab(name, world, nullptr, none);
    }
    // A scene with generated parts stands on what its C++ makes: the game's own build of it
    // checks it (checkGameScenes).
    for (const auto& [name, doc] : impl_->scenes) {
        if (sceneGenerates(name)) continue;
        engine::World world;
        buildScene(name, world, none);
    }
    for (const auto& [setName, set] : sets_)
        for (const auto& [name, module] : set.modules) {
            engine::World world;
            world.instantiate(moduleTemplate(set, name, none), {});
        }
}

// A folder given explicitly is returned without a look at the disk, so a wrong one is reported by
// load() and not replaced by the installed one without notice.
fs::path findContentFolder(const std::optional<std::string>& explicitDir,
                           const std::string& executablePath) {
    if (explicitDir) return fs::path(*explicitDir);
#ifdef __EMSCRIPTEN__
    (void)executablePath;
    // In the browser build there is no installed program to start from, so the path is fixed and
    // the executable's path is not used.
    return fs::path("/content");
#else
    const fs::path dir = resolveExecutable(executablePath).parent_path();
    std::error_code ec;
    // Goes from the program's folder to the share folder beside it, so a program in /opt/game/bin
    // looks below /opt/game/share. lexically_normal() removes the ".." as text, without asking the
    // disk.
    const fs::path candidate =
        (dir / ".." / "share" / "shoe-runner" / "content").lexically_normal();
    // Asks for the sets folder inside and not just for the folder itself. If it is missing the
    // answer is an empty path, which the caller has to test for.
    if (fs::is_directory(candidate / "sets", ec)) return candidate;
    return {};
#endif
}

}  // namespace content
