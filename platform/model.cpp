/*
 * Turns a model's tree of nodes into a flat list of meshes to draw in the object's frame. The
 * library ties each model name to a loaded asset, to node indices and to an optional animation or
 * generator; load and use install a set, and resolve then refreshes those ties. For each request
 * build either lets the generator append parts through ModelLayout, or resets the poses, lets the
 * animation change them and flattens the tree. That pose buffer belongs to the library, so build
 * calls on one library must not overlap.
 */
#include "platform/model.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// An index other than 0 or 1 reads z, so callers check for -1 first.
float axis(const Vec3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }
float& axisRef(Vec3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }
Vec3 times(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// A node's pose in the object's frame, before the fit.
struct Placed {
    Vec3 translation{};
    Quat rotation{};
    Vec3 scale{1, 1, 1};
    // Negative means that no node from here up to the root has set a glow.
    float emissive = -1;
};

// Composes a child's pose with its parent's: with the parent at x = 2 and scaled by 3, a child at
// x = 1 lands at 5. Scales multiply axis by axis without regard to the child's rotation, which is
// exact only while parents scale uniformly.
Placed under(const Placed& parent, const NodePose& pose) {
    Placed p;
    p.translation =
        parent.translation + parent.rotation.rotate(times(parent.scale, pose.translation));
    p.rotation = parent.rotation * pose.rotation;
    p.scale = times(parent.scale, pose.scale);
    // A pose value of 0 counts as set, so it switches off a glow inherited from above.
    p.emissive = pose.emissive >= 0 ? pose.emissive : parent.emissive;
    return p;
}

// The visual's size applied to one part by the model's fit.
void fitPart(const ModelAsset& asset, Vec3 size, int keepAxis, Vec3& t, Vec3& s) {
    // keepAxis is the node's repeat axis, or -1. The position along it is left alone because
    // flattenModel sets it for each copy.
    switch (asset.fit) {
        case ModelFit::None:
            return;
        case ModelFit::Parts:
            for (int a = 0; a < 3; ++a) {
                const float ref = axis(asset.size, a);
                // A file size of 0 along an axis would divide by zero, so that axis keeps its
                // scale.
                const float k = ref != 0 ? axis(size, a) / ref : 1;
                if (a != keepAxis) axisRef(t, a) *= k;
                axisRef(s, a) *= k;
            }
            return;
        case ModelFit::Stretch:
            for (int a = 0; a < 3; ++a) {
                if (a == keepAxis) continue;
                const float ref = axis(asset.size, a), grow = axis(size, a) - ref;
                const float at = axis(t, a), length = std::fabs(axis(s, a));
                // The scale is read as the part's length, which suits meshes one unit long. With a
                // file size of 10 and a visual size of 14, a part 8 long at 0 becomes 12 long,
                // while a post at 4.5 moves by half the growth to 6.5 and stays 0.5 from the end.
                // A short part at the centre does neither.
                if (length >= ref * 0.5f && std::fabs(at) < length * 0.5f)
                    axisRef(s, a) += grow;
                else if (std::fabs(at) > 1e-6f)
                    axisRef(t, a) += (at > 0 ? 0.5f : -0.5f) * grow;
            }
            return;
    }
}

}  // namespace

Color ModelMaterial::tinted(Color c) const {
    if (tint.empty()) return color;
    const float light = c.r + c.g + c.b;
    // The last band also serves tints lighter than all limits. The first match wins, so bands must
    // be sorted by rising upTo: with limits 1 and 2, a lightness of 1.5 takes the second band, and
    // so does 2.7.
    const TintBand* band = &tint.back();
    for (const TintBand& b : tint)
        if (light <= b.upTo) {
            band = &b;
            break;
        }
    Color out{band->mul.x * c.r + band->add.x, band->mul.y * c.g + band->add.y,
              band->mul.z * c.b + band->add.z, tintAlpha ? std::min(c.a, alphaMax) : color.a};
    // Alpha is left out of this clamp; alphaMax is its only limit here.
    if (clamp) {
        out.r = std::clamp(out.r, 0.0f, 1.0f);
        out.g = std::clamp(out.g, 0.0f, 1.0f);
        out.b = std::clamp(out.b, 0.0f, 1.0f);
    }
    return out;
}

// Where names repeat, the first node wins; -1 means there is none.
int ModelAsset::find(std::string_view nodeName) const {
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == nodeName) return static_cast<int>(i);
    return -1;
}

// Missing nodes all share one spare, so an animation can write without checking, but what it reads
// back there may come from another missing node.
NodePose& ModelPose::operator[](std::size_t n) {
    const int i = n < nodes.size() ? nodes[n] : -1;
    return i < 0 ? spare : poses[static_cast<std::size_t>(i)];
}

void restPoses(const ModelAsset& asset, std::vector<NodePose>& poses) {
    poses.resize(asset.nodes.size());
    for (std::size_t i = 0; i < asset.nodes.size(); ++i) {
        const ModelNode& n = asset.nodes[i];
        // Every field is overwritten, because the buffer still holds what the last animation
        // wrote.
        poses[i] = {n.translation, n.rotation, n.scale, true, -1};
    }
}

void flattenModel(const ModelAsset& asset, const std::vector<NodePose>& poses, Vec3 size,
                  Color tint, ModelOutput& out) {
    // Parents come first: one pass places every node under its parent's placement.
    thread_local std::vector<Placed> placed;
    // These buffers keep old values between calls, so each entry is written before a child reads
    // it.
    thread_local std::vector<char> shown;
    placed.resize(asset.nodes.size());
    shown.resize(asset.nodes.size());
    for (std::size_t i = 0; i < asset.nodes.size(); ++i) {
        const ModelNode& node = asset.nodes[i];
        // poses must hold an entry for every node of the asset.
        const NodePose& pose = poses[i];
        const bool parentShown = node.parent < 0 || shown[static_cast<std::size_t>(node.parent)];
        shown[i] = parentShown && pose.visible;
        // The placement stays stale here, which is harmless: children of a hidden node are hidden
        // too and never read it.
        if (!shown[i]) continue;
        placed[i] =
            under(node.parent < 0 ? Placed{} : placed[static_cast<std::size_t>(node.parent)], pose);
        if (!node.mesh) continue;
        const ModelMaterial* material =
            node.material >= 0 && static_cast<std::size_t>(node.material) < asset.materials.size()
                ? &asset.materials[static_cast<std::size_t>(node.material)]
                : nullptr;
        ModelPart part;
        part.mesh = node.mesh;
        part.rotation = placed[i].rotation;
        part.color = material ? material->tinted(tint) : Color{1, 1, 1, 1};
        part.emissive = placed[i].emissive >= 0 ? placed[i].emissive
                        : material              ? material->emissive
                                                : 0;
        part.doubleSided = material && material->doubleSided;
        // At most kMaxCopies, and one for a size that is no number: a size from outside never
        // makes the count overflow.
        constexpr float kMaxCopies = 4096;
        int copies = 1;
        if (node.repeatAxis >= 0 && node.repeatEvery > 0) {
            // A size of 8 with a copy every 2 units gives 4 copies; 10 with one every 3 gives 3.
            // NaN fails the comparison and ends as one copy.
            const float n = axis(size, node.repeatAxis) / node.repeatEvery;
            copies = std::max(1, static_cast<int>(n >= 0 ? std::min(n, kMaxCopies) : 0.0f));
        }
        for (int k = 0; k < copies; ++k) {
            // Each copy starts from the unfitted values, since fitPart changes them in place.
            Vec3 t = placed[i].translation, s = placed[i].scale;
            fitPart(asset, size, node.repeatAxis, t, s);
            if (node.repeatAxis >= 0 && node.repeatEvery > 0) {
                const float length = axis(size, node.repeatAxis);
                // Centres each copy in its equal share of the length: 4 copies over 8 units stand
                // at -3, -1, 1 and 3.
                axisRef(t, node.repeatAxis) = -length / 2 + length *
                                                                (static_cast<float>(k) + 0.5f) /
                                                                static_cast<float>(copies);
            }
            part.position = t;
            part.scale = s;
            out.parts.push_back(part);
        }
    }
}

Color ModelLayout::color(std::size_t n, Color tint) const {
    const int i = n < nodes_.size() ? nodes_[n] : -1;
    // Without a piece or a material the tint comes back unchanged, whereas place falls back to
    // white.
    if (i < 0) return tint;
    const ModelNode& node = asset_.nodes[static_cast<std::size_t>(i)];
    if (node.material < 0 || static_cast<std::size_t>(node.material) >= asset_.materials.size())
        return tint;
    return asset_.materials[static_cast<std::size_t>(node.material)].tinted(tint);
}

// Walks the piece's subtree from its file poses, leaving out the root's own translation. The
// visual's size and the model's fit play no part, so the generator must account for the size
// itself.
void ModelLayout::place(std::size_t n, Vec3 at, float scale, Quat rotation, bool mirror,
                        const Color* color) {
    const int root = n < nodes_.size() ? nodes_[n] : -1;
    if (root < 0) return;
    // The piece's own frame is where its copies stand: what is under it keeps its place there.
    thread_local std::vector<Placed> placed;
    thread_local std::vector<char> inside;
    placed.assign(asset_.nodes.size(), Placed{});
    // Cleared on each call, because flags left from another piece would pull its nodes in.
    inside.assign(asset_.nodes.size(), 0);
    // Starting at the root is enough, as parents come before their children.
    for (std::size_t i = static_cast<std::size_t>(root); i < asset_.nodes.size(); ++i) {
        const ModelNode& node = asset_.nodes[i];
        if (static_cast<int>(i) == root) {
            inside[i] = 1;
            placed[i].rotation = node.rotation;
            placed[i].scale = node.scale;
        } else {
            if (node.parent < 0 || !inside[static_cast<std::size_t>(node.parent)]) continue;
            inside[i] = 1;
            placed[i] = under(placed[static_cast<std::size_t>(node.parent)],
                              {node.translation, node.rotation, node.scale, true, -1});
        }
        if (!node.mesh) continue;
        Vec3 t = placed[i].translation * scale;
        Quat r = placed[i].rotation;
        if (mirror) {
            t.x = -t.x;
            // Reflects the turn to match the negated x. The mesh itself is not reflected, so the
            // result is a true mirror image only for meshes symmetric in their own x.
            r = {r.x, -r.y, -r.z, r.w};
        }
        const ModelMaterial* material =
            node.material >= 0 && static_cast<std::size_t>(node.material) < asset_.materials.size()
                ? &asset_.materials[static_cast<std::size_t>(node.material)]
                : nullptr;
        ModelPart p;
        p.mesh = node.mesh;
        // The offset is scaled and mirrored before it is turned: an offset of 1 along x, at scale
        // 2 and mirrored, puts the part at x = 3 when at.x is 5 and there is no rotation.
        p.position = at + rotation.rotate(t);
        p.rotation = rotation * r;
        p.scale = placed[i].scale * scale;
        // The material's colour is used untinted; a generator that wants the tint passes the
        // result of color().
        p.color = color ? *color : material ? material->color : Color{1, 1, 1, 1};
        p.emissive = material ? material->emissive : 0;
        p.doubleSided = material && material->doubleSided;
        out_.parts.push_back(p);
    }
}

void ModelLayout::part(std::size_t n, Vec3 position, Vec3 scale, Color color, Quat rotation) {
    const int i = n < nodes_.size() ? nodes_[n] : -1;
    if (i < 0) return;
    const ModelNode& node = asset_.nodes[static_cast<std::size_t>(i)];
    if (!node.mesh) return;
    const ModelMaterial* material =
        node.material >= 0 && static_cast<std::size_t>(node.material) < asset_.materials.size()
            ? &asset_.materials[static_cast<std::size_t>(node.material)]
            : nullptr;
    // The values follow the field order of ModelPart, so reordering its fields means changing this
    // line.
    out_.parts.push_back({node.mesh, position, rotation, scale, color,
                          material ? material->emissive : 0, material && material->doubleSided});
}

// Register before load or use, since names become indices only in resolve. A model has an
// animation or a generator, and the later registration drops the other.
void ModelLibrary::animate(std::string model, std::vector<std::string> nodes,
                           ModelAnimation animation) {
    Entry& e = entries_[std::move(model)];
    e.nodeNames = std::move(nodes);
    e.animation = std::move(animation);
    e.generator = nullptr;
}

void ModelLibrary::generate(std::string model, std::vector<std::string> nodes,
                            ModelGenerator generator) {
    Entry& e = entries_[std::move(model)];
    e.nodeNames = std::move(nodes);
    e.generator = std::move(generator);
    e.animation = nullptr;
}

void ModelLibrary::alias(std::string model, std::string file, Flourish flourish) {
    // The name is still needed as a key below, so it is moved only there.
    Entry& e = entries_[model];
    e.aliased = true;
    e.flourish = flourish;
    aliases_[std::move(model)] = std::move(file);
}

void ModelLibrary::load(const Loader& loader) {
    if (set_) return;
    set_ = loader ? loader(folders_) : nullptr;
    // An empty set stands in when loading yields nothing, so loaded() turns true and later calls
    // do not try again.
    if (!set_) set_ = std::make_shared<const ModelSet>();
    ++generation_;
    resolve();
}

void ModelLibrary::use(std::shared_ptr<const ModelSet> set) {
    set_ = set ? std::move(set) : std::make_shared<const ModelSet>();
    ++generation_;
    // The entries may still point into the set just released, so they must be resolved before
    // anything reads them.
    resolve();
}

void ModelLibrary::resolve() {
    for (const auto& [name, asset] : set_->assets) {
        Entry& e = entries_[name];
        // An alias takes precedence over a file of the same name.
        if (!e.aliased) e.asset = &asset;
    }
    for (auto& [name, e] : entries_) {
        if (e.aliased) {
            const auto file = aliases_.find(name);
            const auto it =
                file == aliases_.end() ? set_->assets.end() : set_->assets.find(file->second);
            // The target is looked up among the files, so an alias of an alias finds nothing.
            e.asset = it == set_->assets.end() ? nullptr : &it->second;
        } else if (!set_->assets.contains(name)) {
            // Drops a pointer into the previous set when the new one lacks this file.
            e.asset = nullptr;
        }
        e.nodes.clear();
        // Missing names still take a slot, with -1, so that positions match the order in which the
        // names were given.
        for (const std::string& n : e.nodeNames) e.nodes.push_back(e.asset ? e.asset->find(n) : -1);
    }
}

const ModelAsset* ModelLibrary::asset(const std::string& name) const {
    const auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : it->second.asset;
}

float ModelLibrary::reachOf(const std::string& name) const {
    const ModelAsset* a = asset(name);
    return a ? a->reach : 0;
}

// Parts are appended to out, so a caller that reuses it must empty it first.
bool ModelLibrary::build(const ModelContext& c, ModelOutput& out) const {
    const auto it = entries_.find(c.visual.model);
    if (it == entries_.end() || !it->second.asset) return false;
    const Entry& e = it->second;
    const ModelAsset& asset = *e.asset;
    // Flourish and shadow are set before the animation or generator runs, so either can override
    // them.
    out.flourish = e.aliased ? e.flourish : asset.flourish;
    out.shadowDiameter = asset.shadowDiameter;
    if (asset.shadowAxis >= 0 && asset.shadowAxis < 3) {
        const float ref = axis(asset.size, asset.shadowAxis);
        // A shadow 1 wide at a file size of 2 becomes 1.5 wide at a visual size of 3.
        if (ref > 0) out.shadowDiameter *= axis(c.visual.size, asset.shadowAxis) / ref;
    }
    if (e.generator) {
        ModelLayout layout(asset, e.nodes, out);
        e.generator(c, layout);
        return true;
    }
    restPoses(asset, poses_);
    if (e.animation) {
        // The pose refers to poses_ itself, so the animation's edits are what flattenModel reads
        // next.
        ModelPose pose{asset, e.nodes, poses_, out, {}};
        e.animation(c, pose);
    }
    flattenModel(asset, poses_, c.visual.size, c.visual.color, out);
    return true;
}

}  // namespace engine
