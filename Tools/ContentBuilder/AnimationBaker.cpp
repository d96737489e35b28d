/*
 * Turns line-based text descriptions of animation clips, animator controllers and override
 * controllers into the engine's runtime objects. Each kind takes two steps: a parse function
 * checks the text and fills a plain source struct, then a bake or compile function resolves names
 * and fills the target object. Clips must be baked before the controllers that play them, and
 * override controllers come last, since they look up both by name. Clip and controller records are
 * built in the target's own blob allocator, refer to names by CRC32 hash, and are measured once
 * complete so that the image size can be stored with them.
 */
#include "Tools/ContentBuilder/AnimationBaker.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/AnimationEvaluation/BlobTransfer.h"
#include "Runtime/AnimationEvaluation/ClipMuscleConstant.h"
#include "Runtime/AnimationEvaluation/ClipSampling.h"
#include "Runtime/AnimationEvaluation/ControllerConstant.h"
#include "Runtime/AnimationEvaluation/Crc32.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tools/ContentBuilder/ContentText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

namespace animationbaker_detail
{
using namespace contenttext;
namespace va = vudarav;

// Records refer to paths, parameters, states and tags by this hash, so two places that mean the
// same thing must hash exactly the same text.
uint32_t Hash(const std::string& text)
{
    return va::ComputeCRC32(text.c_str());
}

// "time:v1,v2,..." with exactly `values` values.
bool ParseKey(const std::string& word, int values, std::array<float, 5>& key)
{
    const size_t colon = word.find(':');
    // Slot 0 holds the time and the values follow from slot 1, which is why value i is written to
    // key[i + 1] below.
    if (colon == std::string::npos || !ParseFloat(word.substr(0, colon), key[0]))
        return false;
    size_t start = colon + 1;
    for (int i = 0; i < values; ++i)
    {
        const size_t comma = word.find(',', start);
        const bool last = i == values - 1;
        // The last value must have no comma after it and the earlier ones must have one. With
        // three values "0.5:1,2,3" passes, "0.5:1,2" fails at the second value and "0.5:1,2,3,4"
        // at the third.
        if (last != (comma == std::string::npos))
            return false;
        if (!ParseFloat(word.substr(start, last ? std::string::npos : comma - start), key[size_t(i) + 1]))
            return false;
        // After the last value comma is npos and this wraps to 0, but the loop ends before start
        // is used again.
        start = comma + 1;
    }
    return true;
}

// Accepts exactly the two words and leaves out untouched for other text, so a caller's default
// survives a failure.
bool ParseBool(const std::string& text, bool& out)
{
    if (text == "true" || text == "false")
    {
        out = text == "true";
        return true;
    }
    return false;
}

// The number of values after the time in a key, and so also the number of channels a curve is
// split into. Rotation is the largest with 4, which fills the five floats of a key.
int ValueCount(ClipCurveSource::Kind kind)
{
    switch (kind)
    {
    case ClipCurveSource::kRotation: return 4;
    case ClipCurveSource::kFloat: return 1;
    default: return 3;
    }
}

// "key=value" words after the first ones of a line.
bool SplitProperty(const std::string& word, std::string& key, std::string& value)
{
    // The split is at the first '=', so "data=a=b" gives the key data and the value a=b. Without
    // one, key and value stay as they were, and callers then take the whole word as a bare flag.
    const size_t equals = word.find('=');
    if (equals == std::string::npos)
        return false;
    key = word.substr(0, equals);
    value = word.substr(equals + 1);
    return true;
}

// Runs the callback on the words of each line that has content and stops at the first failure.
// What earlier lines put into the caller's output stays there.
template<class Line>
bool ForEachLine(const std::string& text, std::string* error, Line line)
{
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw))
    {
        // Counted before empty lines are skipped, so the number in an error message is the line's
        // place in the text.
        ++number;
        const std::string content = ContentLine(raw);
        if (content.empty())
            continue;
        std::vector<std::string> words;
        std::string why;
        // SplitWords and the callback write their reason to the same string, so a fault in the
        // quoting or in the meaning of a line is reported in the same way.
        if (!SplitWords(content, words, why) || !line(words, why))
            return Fail(error, "line " + std::to_string(number) + ": " + why);
    }
    return true;
}

// --- Blob images ---------------------------------------------------------------------------

// Counts the bytes a reader's allocations take laid end to end from a 16-byte-aligned start.
class MeasuringAllocator : public va::memory::Allocator
{
public:
    ~MeasuringAllocator() override
    {
        // The blocks are freed here and not earlier, so records read through this allocator stay
        // valid as long as it does.
        for (void* block : m_Blocks)
            m_Heap.Deallocate(block);
    }
    void* Allocate(size_t size, size_t alignment) override
    {
        // Padding counts as well: with 20 bytes used, a request for 8 bytes aligned to 16 starts
        // at 32 and brings the total to 40. The block itself comes from the heap, so its real
        // address has no part in the sum.
        m_Used = va::memory::AlignAddress(m_Used, alignment) + size;
        void* block = m_Heap.Allocate(size, alignment);
        m_Blocks.push_back(block);
        return block;
    }
    // Does nothing, so the total never shrinks; the destructor frees the blocks.
    void Deallocate(void*) override {}
    size_t GetUsed() const { return m_Used; }

private:
    va::memory::VudaravAllocator m_Heap{ kMemTempAlloc };
    std::vector<void*> m_Blocks;
    size_t m_Used = 0;
};

// The size of the memory image a reader builds for the blob: what its owner stores as the
// blob's size, so that a reader takes one block for it.
template<class T>
uint32_t MeasureBlobImage(T& root, va::memory::Allocator& owner)
{
    // The records are written to memory and read back through a measuring allocator. That counts
    // what a reader allocates, rather than what building them happened to take from the owner.
    dynamic_array<uint8_t> data(kMemTempAlloc);
    {
        MemoryCacheWriter writer(data);
        StreamedWriteTransfer transfer(0);
        transfer.GetStream().Init(writer);
        va::TransferBlob(transfer, root, "Base", owner);
        transfer.GetStream().End();
    }
    MeasuringAllocator measure;
    // The root record is allocated from the measuring allocator as well, so the result includes it
    // and not just the arrays below it.
    T* copy = measure.Construct<T>();
    MemoryCacheReader reader(data);
    StreamedReadTransfer transfer(0);
    transfer.GetStream().Init(reader, 0, data.size());
    va::TransferBlob(transfer, *copy, "Base", measure);
    return static_cast<uint32_t>(measure.GetUsed());
}

// Sizes a counted array in the blob and returns its elements for the caller to fill. Count and
// storage are set together, so they cannot disagree.
template<class T>
T* NewArray(uint32_t& count, va::OffsetPtr<T>& data, size_t n, va::memory::Allocator& allocator)
{
    va::ResizeBlobArray(count, data, static_cast<uint32_t>(n), allocator);
    return data.Get();
}

// Stores pointers only; the records are not copied. They must come from the same blob allocator as
// the array, or at least live as long as it does.
template<class T>
void SetPointers(uint32_t& count, va::OffsetPtr<va::OffsetPtr<T>>& data, const std::vector<T*>& records, va::memory::Allocator& allocator)
{
    va::OffsetPtr<T>* pointers = NewArray(count, data, records.size(), allocator);
    for (size_t i = 0; i < records.size(); ++i)
        pointers[i].Set(records[i]);
}

// Copies the elements into the blob, so the vector may be a temporary of the caller.
template<class T>
void SetValues(uint32_t& count, va::OffsetPtr<T>& data, const std::vector<T>& values, va::memory::Allocator& allocator)
{
    T* elements = NewArray(count, data, values.size(), allocator);
    for (size_t i = 0; i < values.size(); ++i)
        elements[i] = values[i];
}

// --- Clips ---------------------------------------------------------------------------------

// One baked curve: one value of one source curve, keyed with straight-line slopes.
struct Channel
{
    // The curve's working memory comes from the temporary allocator, because channels are needed
    // only until their values have been written to the clip.
    AnimationCurve curve = AnimationCurve(kMemTempAlloc);
    // Starts true and is cleared by the first key whose value differs from the first one, so a
    // curve with a single key counts as constant.
    bool constant = true;
};

// A source curve with its hashed target and one channel per value. The two flags choose the part
// of the clip that holds it: constant, dense or, with neither set, streamed. They are not both
// set, because a constant curve drops its dense request.
struct BakedBinding
{
    GenericBinding binding;
    uint32_t valueType = va::kFloatType;
    std::vector<Channel> channels;
    bool dense = false;
    bool constant = true;
};

// Gives a float's bit pattern as an integer, so times and coefficients can share one array of
// words with curve numbers and counts. Copying the bytes avoids reading a float through a pointer
// of another type.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

bool MakeBinding(const ClipCurveSource& source, BakedBinding& baked, std::string* error)
{
    GenericBinding& b = baked.binding;
    b.path = Hash(source.path);
    // The transform class is the default for the target; only the float case replaces it, with the
    // class named in the source.
    b.typeID = kTransformClassID;
    switch (source.kind)
    {
    case ClipCurveSource::kRotation:
        b.attribute = kBindTransformRotation;
        baked.valueType = va::kQuaternionType;
        break;
    case ClipCurveSource::kEuler:
        b.attribute = kBindTransformEuler;
        // The rotation order travels in the binding's custom type. The curve has three channels
        // although its value type is the quaternion, so the channel count must come from
        // ValueCount and not from the value type.
        b.customType = uint8_t(kBindEulerRotationOrderBase + kRotationOrderDefault);
        baked.valueType = va::kQuaternionType;
        break;
    case ClipCurveSource::kPosition:
        b.attribute = kBindTransformPosition;
        baked.valueType = va::kPositionType;
        break;
    case ClipCurveSource::kScale:
        b.attribute = kBindTransformScale;
        baked.valueType = va::kScaleType;
        break;
    case ClipCurveSource::kFloat:
    {
        // The class name comes from the text, so it may be unknown. That fails the bake here,
        // before type is dereferenced below.
        const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByName(source.className.c_str());
        if (type == nullptr)
            return Fail(error, "no class " + source.className + " for the curve of " + source.path);
        // Float curves identify their property by the hash of its name, while the transform kinds
        // above use fixed codes.
        b.attribute = Hash(source.attribute);
        b.typeID = type->persistentTypeID;
        baked.valueType = va::kFloatType;
        break;
    }
    }
    const int values = ValueCount(source.kind);
    baked.channels.resize(size_t(values));
    for (int v = 0; v < values; ++v)
    {
        Channel& channel = baked.channels[size_t(v)];
        for (const std::array<float, 5>& key : source.keys)
        {
            channel.curve.AddKey(Keyframe(key[0], key[size_t(v) + 1]));
            // Compares each value exactly with the first key's, without a tolerance: 1, 1, 1 is
            // constant and 1, 1, 1.0001 is not.
            channel.constant = channel.constant && key[size_t(v) + 1] == source.keys[0][size_t(v) + 1];
        }
        // A straight-line slope depends on the neighbouring keys, so the tangents are set once the
        // whole curve is in place.
        channel.curve.SetLinearTangents();
        baked.constant = baked.constant && channel.constant;
    }
    // A curve marked dense whose values never change goes to the constant part, where one number
    // per channel replaces a row of samples.
    baked.dense = source.dense && !baked.constant;
    return true;
}

// The per-path curves the clip keeps beside its constant (the legacy component and the
// clip's time range read them).
void AddEditorCurve(const ClipCurveSource& source, AnimationClip& clip)
{
    // Here a curve stays whole, with its values together in each key and its path as text, unlike
    // the hashed and split channels that MakeBinding produces.
    switch (source.kind)
    {
    case ClipCurveSource::kRotation:
    {
        QuaternionCurve curve;
        curve.path = source.path.c_str();
        for (const std::array<float, 5>& k : source.keys)
            curve.curve.AddKey(QuaternionKeyframe(k[0], Quaternionf(k[1], k[2], k[3], k[4])));
        curve.curve.SetLinearTangents();
        clip.GetRotationCurves().push_back(curve);
        break;
    }
    case ClipCurveSource::kFloat:
    {
        FloatCurve curve;
        curve.path = source.path.c_str();
        curve.attribute = source.attribute.c_str();
        curve.classID = GetTypeRegistry().FindTypeByName(source.className.c_str());
        for (const std::array<float, 5>& k : source.keys)
            curve.curve.AddKey(Keyframe(k[0], k[1]));
        curve.curve.SetLinearTangents();
        clip.GetFloatCurves().push_back(curve);
        break;
    }
    default:
    {
        Vector3Curve curve;
        curve.path = source.path.c_str();
        for (const std::array<float, 5>& k : source.keys)
            curve.curve.AddKey(Vector3Keyframe(k[0], Vector3f(k[1], k[2], k[3])));
        curve.curve.SetLinearTangents();
        // Euler, position and scale curves have the same shape and differ only in the list they
        // join; scale is what remains when the other two do not match.
        AnimationClip::Vector3Curves& list = source.kind == ClipCurveSource::kEuler      ? clip.GetEulerCurves()
                                             : source.kind == ClipCurveSource::kPosition ? clip.GetPositionCurves()
                                                                                          : clip.GetScaleCurves();
        list.push_back(curve);
        break;
    }
    }
}

// One curve's cubic from a key's time onwards. It is written out as five words: the curve number
// and then the four coefficients, of which d is the value at the start.
struct StreamKey
{
    uint32_t curve;
    float a, b, c, d;
};

// The streamed part: per curve a key for each of its segments and one holding its last value.
void BakeStream(const std::vector<const Channel*>& channels, va::StreamedClip& streamed, va::memory::Allocator& allocator)
{
    // The map keeps the frames in time order and merges curves that have a key at exactly the same
    // time into one frame.
    std::map<float, std::vector<StreamKey>> frames;
    for (uint32_t c = 0; c < channels.size(); ++c)
    {
        const AnimationCurve& curve = channels[c]->curve;
        // A curve with n keys has n - 1 segments, so together with the closing key added below it
        // contributes n entries.
        for (int k = 0; k + 1 < curve.GetKeyCount(); ++k)
        {
            CurveCache cache;
            curve.CalculateCacheData(cache, k, k + 1, 0.0f);
            frames[curve.GetKey(k).time].push_back(StreamKey{ c, cache.a, cache.b, cache.c, cache.d });
        }
        // Needs at least one key, which the parser guarantees by refusing a curve without any.
        // With the other coefficients at zero, d alone holds the last value from there on.
        const Keyframe& last = curve.GetKey(curve.GetKeyCount() - 1);
        frames[last.time].push_back(StreamKey{ c, 0.0f, 0.0f, 0.0f, last.value });
    }
    std::vector<uint32_t> words;
    // Each frame is its time, the number of entries and then five words per entry. One curve with
    // keys at 0 and 1 gives two frames of 7 words, 14 in all.
    for (const auto& [time, keys] : frames)
    {
        words.push_back(FloatBits(time));
        words.push_back(static_cast<uint32_t>(keys.size()));
        for (const StreamKey& key : keys)
            for (uint32_t word : { key.curve, FloatBits(key.a), FloatBits(key.b), FloatBits(key.c), FloatBits(key.d) })
                words.push_back(word);
    }
    SetValues(streamed.m_DataCount, streamed.data, words, allocator);
    // A curve's number in the entries is its position in channels, so the caller must collect the
    // channels in the order in which the bindings are written.
    streamed.curveCount = static_cast<uint32_t>(channels.size());
}

// The dense part: every curve sampled at the sample rate over the dense curves' keys.
void BakeDense(const std::vector<const Channel*>& channels, float rate, va::DenseClip& dense, va::memory::Allocator& allocator)
{
    // Without this return the range would stay infinite and the frame count below would be
    // computed from it.
    if (channels.empty())
        return;
    float begin = std::numeric_limits<float>::infinity(), end = -std::numeric_limits<float>::infinity();
    for (const Channel* channel : channels)
    {
        begin = std::min(begin, channel->curve.GetRange().first);
        end = std::max(end, channel->curve.GetRange().second);
    }
    // Rounds up so that the last key is covered. Keys from 0 to 0.5 at 30 samples a second give 15
    // steps and 16 frames. The small subtraction keeps a product such as 15.00001 from adding one
    // more frame.
    const int32_t frames = static_cast<int32_t>(std::ceil((end - begin) * rate - 1e-4f)) + 1;
    std::vector<float> samples;
    // Samples are laid out frame by frame: curve c of frame f is at f * curves + c. With 3 curves,
    // frame 2 starts at index 6.
    for (int32_t f = 0; f < frames; ++f)
        for (const Channel* channel : channels)
            samples.push_back(channel->curve.Evaluate(begin + float(f) / rate));
    dense.m_FrameCount = frames;
    dense.m_CurveCount = static_cast<uint32_t>(channels.size());
    dense.m_SampleRate = rate;
    dense.m_BeginTime = begin;
    SetValues(dense.m_SampleArrayCount, dense.m_SampleArray, samples, allocator);
}

// --- Controllers ---------------------------------------------------------------------------

struct ControllerBuild
{
    const ControllerSource& source;
    const std::vector<AnimationClip*>& clips;
    AnimatorController& controller;
    va::memory::Allocator& allocator;
    std::vector<AnimationClip*> clipList; // the controller's clips in first-use order
    std::string why;

    // Returns the clip's place in clipList and adds it on first use, so a clip played by several
    // states gets one index. CompileController later hands the list over in this order, which is
    // what makes the indices valid.
    uint32_t ClipIndex(const std::string& name)
    {
        for (size_t i = 0; i < clipList.size(); ++i)
            if (name == clipList[i]->GetName())
                return static_cast<uint32_t>(i);
        for (AnimationClip* clip : clips)
            if (name == clip->GetName())
            {
                clipList.push_back(clip);
                return static_cast<uint32_t>(clipList.size() - 1);
            }
        why = "no clip " + name;
        return va::kNoClip;
    }

    // Returns the hash of a declared parameter, or 0 when there is none. With required set, a
    // missing name also makes the whole compile fail.
    uint32_t ParameterID(const std::string& name, bool required)
    {
        for (const ControllerSource::Parameter& p : source.parameters)
            if (p.name == name)
                return Hash(name);
        if (required)
            why = "no parameter " + name;
        return 0;
    }

    // Registers the text behind a hash with the controller, since the records themselves hold only
    // the number.
    void Name(const std::string& text) { controller.SetNameOfHash(Hash(text), text.c_str()); }

    va::BlendTreeNodeConstant* Leaf(const std::string& clip)
    {
        va::BlendTreeNodeConstant* leaf = allocator.Construct<va::BlendTreeNodeConstant>();
        leaf->m_ClipID = ClipIndex(clip);
        leaf->m_Duration = 1.0f;
        return leaf;
    }

    // Node 0 is the root. A state with a plain clip gets a tree of that single leaf, and a blend
    // state gets a root followed by one leaf per child.
    va::BlendTreeConstant* Tree(const ControllerSource::State& state)
    {
        va::BlendTreeConstant* tree = allocator.Construct<va::BlendTreeConstant>();
        std::vector<va::BlendTreeNodeConstant*> nodes;
        if (state.blendType < 0)
            nodes.push_back(Leaf(state.clip));
        else
        {
            va::BlendTreeNodeConstant* root = allocator.Construct<va::BlendTreeNodeConstant>();
            root->m_BlendType = static_cast<uint32_t>(state.blendType);
            nodes.push_back(root);
            std::vector<uint32_t> children;
            for (const ControllerSource::Child& child : state.children)
            {
                // Taken before the leaf is added, so it equals the leaf's place in nodes. Three
                // children get the indices 1, 2 and 3.
                children.push_back(static_cast<uint32_t>(nodes.size()));
                nodes.push_back(Leaf(child.clip));
            }
            SetValues(root->m_ChildCount, root->m_ChildIndices, children, allocator);
            const size_t n = state.children.size();
            if (state.blendType == va::kBlend1D)
            {
                // In a 1D blend one parameter drives the root, and each child is placed by its
                // threshold.
                root->m_BlendEventID = ParameterID(state.x, true);
                va::Blend1dDataConstant* data = allocator.Construct<va::Blend1dDataConstant>();
                std::vector<float> thresholds;
                for (const ControllerSource::Child& child : state.children)
                    thresholds.push_back(child.threshold);
                // Equal neighbouring thresholds pass; only a step down is refused.
                if (!std::is_sorted(thresholds.begin(), thresholds.end()))
                    why = "the thresholds of " + state.name + " do not ascend";
                SetValues(data->m_ChildCount, data->m_ChildThresholdArray, thresholds, allocator);
                root->m_Blend1dData.Set(data);
            }
            else if (state.blendType == va::kBlendDirect)
            {
                // In a direct blend each child has a weight parameter of its own, so the ids go
                // into an array beside the children and the root's own parameter stays unset.
                va::BlendDirectDataConstant* data = allocator.Construct<va::BlendDirectDataConstant>();
                std::vector<uint32_t> parameters;
                for (const ControllerSource::Child& child : state.children)
                    parameters.push_back(ParameterID(child.parameter, true));
                SetValues(data->m_ChildCount, data->m_ChildBlendEventIDArray, parameters, allocator);
                data->m_NormalizedBlendValues = state.normalized;
                root->m_BlendDirectData.Set(data);
            }
            else
            {
                // The remaining kinds are two-dimensional and need both x and y to name declared
                // parameters.
                root->m_BlendEventID = ParameterID(state.x, true);
                root->m_BlendEventYID = ParameterID(state.y, true);
                root->m_Blend2dData.Set(Blend2d(state, n));
            }
        }
        SetPointers(tree->m_NodeCount, tree->m_NodeArray, nodes, allocator);
        return tree;
    }

    // Positions, magnitudes and, for the freeform kinds, the pair entries and neighbour lists.
    // The pair of child k against neighbour j goes to j·n + k, where the evaluation reads it.
    va::Blend2dDataConstant* Blend2d(const ControllerSource::State& state, size_t n)
    {
        va::Blend2dDataConstant* data = allocator.Construct<va::Blend2dDataConstant>();
        std::vector<Vector2f> positions;
        std::vector<float> magnitudes;
        for (const ControllerSource::Child& child : state.children)
        {
            positions.push_back(Vector2f(child.x, child.y));
            magnitudes.push_back(std::sqrt(child.x * child.x + child.y * child.y));
        }
        SetValues(data->m_ChildCount, data->m_ChildPositionArray, positions, allocator);
        // The simple directional kind is complete with its positions; the magnitudes and pair
        // tables are written only for the two freeform kinds.
        if (state.blendType == va::kDirectional2DSimple)
            return data;
        SetValues(data->m_ChildMagnitudeCount, data->m_ChildMagnitudeArray, magnitudes, allocator);
        // One entry for each ordered pair of children, filled with zeros so that the diagonal,
        // which the loop skips, stays zero.
        std::vector<Vector2f> pairs(n * n, Vector2f(0.0f, 0.0f));
        std::vector<float> factors(n * n, 0.0f);
        for (size_t k = 0; k < n; ++k)
            for (size_t j = 0; j < n; ++j)
            {
                if (j == k)
                    continue;
                const Vector2f& pk = positions[k];
                const Vector2f& pj = positions[j];
                if (state.blendType == va::kCartesian2DFreeform)
                {
                    // The vector from child k to child j, with the inverse of its squared length
                    // as the factor. For k at (0, 0) and j at (2, 0) that is (2, 0) and 0.25.
                    const Vector2f d(pj.x - pk.x, pj.y - pk.y);
                    const float squared = d.x * d.x + d.y * d.y;
                    pairs[j * n + k] = d;
                    // Two children at the same position have a distance of 0 and get the factor 0
                    // instead of a division by zero.
                    factors[j * n + k] = squared > 0.0f ? 1.0f / squared : 0.0f;
                }
                else
                {
                    // Polar: the signed angle from child k to child j, and the change of
                    // magnitude over the pair's mean magnitude.
                    const float sum = magnitudes[k] + magnitudes[j];
                    // The inverse of the mean of the two magnitudes. Magnitudes 1 and 3 give 0.5,
                    // so the change stored below is (3 - 1) * 0.5 = 1. Two children at the centre
                    // give 0.
                    const float f = sum > 0.0f ? 2.0f / sum : 0.0f;
                    // The arguments are the cross and dot products of the two positions, so the
                    // sign tells the direction of the turn: from (1, 0) to (0, 1) it is a quarter
                    // turn, positive.
                    const float angle = std::atan2(pk.x * pj.y - pk.y * pj.x, pk.x * pj.x + pk.y * pj.y);
                    pairs[j * n + k] = Vector2f(angle, (magnitudes[j] - magnitudes[k]) * f);
                    factors[j * n + k] = f;
                }
            }
        SetValues(data->m_ChildPairVectorCount, data->m_ChildPairVectorArray, pairs, allocator);
        SetValues(data->m_ChildPairAvgMagInvCount, data->m_ChildPairAvgMagInvArray, factors, allocator);
        va::MotionNeighborList* lists = NewArray(data->m_ChildNeighborListCount, data->m_ChildNeighborListArray, n, allocator);
        // Each child lists all the others as neighbours, without leaving out distant ones. With
        // three children, child 1 gets 0 and 2.
        for (size_t k = 0; k < n; ++k)
        {
            std::vector<uint32_t> others;
            for (size_t j = 0; j < n; ++j)
                if (j != k)
                    others.push_back(static_cast<uint32_t>(j));
            SetValues(lists[k].m_Count, lists[k].m_NeighborArray, others, allocator);
        }
        return data;
    }
};
} // namespace animationbaker_detail

using namespace animationbaker_detail;

bool ParseClipSource(const std::string& text, ClipSource& out, std::string* error)
{
    // Resets the struct first, so defaults apply to settings the text leaves out and nothing
    // remains from an earlier use.
    out = ClipSource();
    return ForEachLine(text, error, [&out](const std::vector<std::string>& w, std::string& why) {
        const std::string& kind = w[0];
        // The word count is checked for all the single-value settings at once, which is what makes
        // reading w[1] valid in the branches below.
        if ((kind == "sampleRate" || kind == "wrap" || kind == "loop" || kind == "compressed" || kind == "legacy") && w.size() != 2)
        {
            why = kind + " takes one value";
            return false;
        }
        if (kind == "sampleRate")
        {
            // The rate must be above zero because BakeClip and BakeDense divide by it.
            if (ParseFloat(w[1], out.sampleRate) && out.sampleRate > 0.0f)
                return true;
            why = "bad sample rate \"" + w[1] + "\"";
            return false;
        }
        if (kind == "wrap")
        {
            if (ParseInt(w[1], out.wrapMode))
                return true;
            why = "bad wrap mode \"" + w[1] + "\"";
            return false;
        }
        if (kind == "loop" || kind == "compressed" || kind == "legacy")
        {
            // The keyword selects the flag by reference, so the three settings share one parse and
            // one error message.
            bool& flag = kind == "loop" ? out.loop : kind == "compressed" ? out.compressed : out.legacy;
            if (ParseBool(w[1], flag))
                return true;
            why = "expected true or false, got \"" + w[1] + "\"";
            return false;
        }
        if (kind == "event")
        {
            ClipEventSource event;
            // The size test stands first, so w[1] is not read on a line that is too short.
            if (w.size() < 3 || !ParseFloat(w[1], event.time))
            {
                why = "an event needs a time and a function";
                return false;
            }
            event.function = w[2];
            for (size_t i = 3; i < w.size(); ++i)
            {
                std::string key, value;
                if (!SplitProperty(w[i], key, value))
                {
                    why = "expected key=value, got \"" + w[i] + "\"";
                    return false;
                }
                // data takes any text, while float and int must hold a number. An unknown key
                // fails both tests and ends in the same error as a bad number.
                if (key == "data")
                    event.data = value;
                else if (!(key == "float" && ParseFloat(value, event.floatParameter)) && !(key == "int" && ParseInt(value, event.intParameter)))
                {
                    why = "bad event property \"" + w[i] + "\"";
                    return false;
                }
            }
            out.events.push_back(event);
            return true;
        }
        ClipCurveSource curve;
        static const std::pair<const char*, ClipCurveSource::Kind> kKinds[] = { { "rotation", ClipCurveSource::kRotation },
                                                                               { "euler", ClipCurveSource::kEuler },
                                                                               { "position", ClipCurveSource::kPosition },
                                                                               { "scale", ClipCurveSource::kScale },
                                                                               { "float", ClipCurveSource::kFloat } };
        bool known = false;
        for (const auto& [name, value] : kKinds)
            if (kind == name)
            {
                curve.kind = value;
                known = true;
            }
        if (!known)
        {
            why = "unknown line \"" + kind + "\"";
            return false;
        }
        size_t next = 1;
        // Words wanted after the keyword: path and one key, or path, class, attribute and one key
        // for a float curve. The check below therefore keeps w[next] in range at the dense test.
        const size_t needed = curve.kind == ClipCurveSource::kFloat ? 4 : 2;
        if (w.size() < needed + 1)
        {
            why = "a curve needs its path" + std::string(curve.kind == ClipCurveSource::kFloat ? ", class, attribute" : "") + " and keys";
            return false;
        }
        curve.path = w[next++];
        if (curve.path == ".")
            curve.path.clear(); // the animated object itself
        if (curve.kind == ClipCurveSource::kFloat)
        {
            curve.className = w[next++];
            curve.attribute = w[next++];
        }
        // A line with dense but no key after it passes the word count and is caught by the empty
        // test after the loop.
        if (w[next] == "dense")
        {
            curve.dense = true;
            ++next;
        }
        for (; next < w.size(); ++next)
        {
            // Zero-filled, so the slots that a kind does not use have a defined value.
            std::array<float, 5> key{};
            if (!ParseKey(w[next], ValueCount(curve.kind), key))
            {
                why = "bad key \"" + w[next] + "\"";
                return false;
            }
            // Written as a negated comparison so that a time that is not a number is refused as
            // well as an equal or earlier one. The segments between keys thus have a length above
            // zero.
            if (!curve.keys.empty() && !(key[0] > curve.keys.back()[0]))
            {
                why = "key times must ascend at \"" + w[next] + "\"";
                return false;
            }
            curve.keys.push_back(key);
        }
        if (curve.keys.empty())
        {
            why = "a curve needs keys";
            return false;
        }
        out.curves.push_back(curve);
        return true;
    });
}

bool BakeClip(const ClipSource& source, AnimationClip& clip, std::string* error)
{
    clip.SetSampleRate(source.sampleRate);
    clip.SetCompressed(source.compressed);
    clip.SetLegacy(source.legacy);
    clip.SetWrapMode(source.wrapMode);
    for (const ClipCurveSource& curve : source.curves)
        AddEditorCurve(curve, clip);
    std::vector<ClipEventSource> events = source.events;
    // The sort is stable, so events at the same time keep the order in which the text lists them.
    std::stable_sort(events.begin(), events.end(), [](const ClipEventSource& a, const ClipEventSource& b) { return a.time < b.time; });
    for (const ClipEventSource& e : events)
    {
        AnimationEvent event;
        event.time = e.time;
        event.functionName = e.function.c_str();
        event.data = e.data.c_str();
        event.floatParameter = e.floatParameter;
        event.intParameter = e.intParameter;
        clip.GetEvents().push_back(event);
    }

    // Bindings: the streamed ones first, then the dense ones, then the constant ones, which is
    // the order the clip's values are numbered in.
    std::vector<BakedBinding> baked(source.curves.size());
    // baked has its full size before this loop and is not resized afterwards. That matters because
    // ordered, streamed and dense hold pointers into it.
    for (size_t i = 0; i < source.curves.size(); ++i)
        if (!MakeBinding(source.curves[i], baked[i], error))
            return false;
    std::vector<const BakedBinding*> ordered;
    // Three passes over the bindings, each taking one part. The tests exclude one another, so each
    // binding lands in ordered exactly once and keeps its source order within its part.
    for (int part = 0; part < 3; ++part)
        for (const BakedBinding& b : baked)
            if ((part == 0 && !b.constant && !b.dense) || (part == 1 && b.dense) || (part == 2 && b.constant))
                ordered.push_back(&b);

    // The clip's records are built in the clip's own blob allocator, so they live as long as the
    // clip and not just for this call.
    va::memory::ChainedAllocator& blob = clip.GetBlobAllocator();
    va::ClipMuscleConstant& muscle = clip.GetOrCreateMuscleClipConstant();
    va::Clip* baked_clip = blob.Construct<va::Clip>();
    muscle.m_Clip.Set(baked_clip);
    std::vector<const Channel*> streamed, dense;
    std::vector<float> constants;
    std::vector<va::ValueConstant> values;
    // Numbers the values within each value type. Two position curves and a float curve get 0, 1
    // and 0.
    uint32_t perType[11] = {};
    float start = std::numeric_limits<float>::infinity(), stop = -std::numeric_limits<float>::infinity();
    for (const BakedBinding* b : ordered)
    {
        clip.GetBindingConstant().genericBindings.push_back(b->binding);
        // A transform value is identified by the hash of its path, and a value of another class by
        // the hash of its attribute.
        values.push_back(va::ValueConstant{ b->binding.typeID == kTransformClassID ? b->binding.path : b->binding.attribute, b->valueType,
                                            perType[b->valueType]++ });
        for (const Channel& channel : b->channels)
        {
            // Constant curves count towards the range as well, so a clip that only holds a pose
            // from 0 to 2 still lasts two seconds.
            start = std::min(start, channel.curve.GetRange().first);
            stop = std::max(stop, channel.curve.GetRange().second);
            // A constant binding has the same value at each key, so the first key stands for the
            // whole channel.
            if (b->constant)
                constants.push_back(channel.curve.GetKey(0).value);
            else if (b->dense)
                dense.push_back(&channel);
            else
                streamed.push_back(&channel);
        }
    }
    // Without curves the two infinities would remain, so an empty clip is given the range 0 to 1.
    if (ordered.empty())
        start = 0.0f, stop = 1.0f;
    // A clip of one instant still lasts: its end is one sample after its start.
    if (!(stop > start))
        stop = start + 1.0f / source.sampleRate;
    // The parts are written from lists filled in the order of the bindings. The value numbers
    // depend on that order, so a change to it must be made in both places.
    BakeStream(streamed, baked_clip->m_StreamedClip, blob);
    BakeDense(dense, source.sampleRate, baked_clip->m_DenseClip, blob);
    SetValues(baked_clip->m_ConstantClip.m_DataCount, baked_clip->m_ConstantClip.data, constants, blob);
    va::ValueArrayConstant* binding = blob.Construct<va::ValueArrayConstant>();
    SetValues(binding->m_Count, binding->m_ValueArray, values, blob);
    baked_clip->m_Binding.Set(binding);

    // Each value at the clip's start and stop.
    std::vector<va::ValueDelta> deltas;
    // One entry per channel, walked in the same order as above, so an entry's index is the number
    // of its value. A rotation followed by a float takes 0 to 3 and 4.
    for (const BakedBinding* b : ordered)
        for (const Channel& channel : b->channels)
            deltas.push_back(va::ValueDelta{ channel.curve.Evaluate(start), channel.curve.Evaluate(stop) });
    SetValues(muscle.m_ValueArrayDeltaCount, muscle.m_ValueArrayDelta, deltas, blob);
    muscle.m_StartTime = start;
    muscle.m_StopTime = stop;
    muscle.m_LoopTime = source.loop;
    // Checked once the arrays, the binding and the time range are in place, and before the size is
    // taken, so a clip that fails is never measured.
    if (!va::ValidateClipMuscleConstant(muscle))
        return Fail(error, std::string("the baked curves of ") + clip.GetName() + " do not validate");
    // The size is taken last because it is found by writing out the whole constant; a record added
    // afterwards would be missing from it.
    clip.SetMuscleClipSize(MeasureBlobImage(muscle, blob));
    clip.InvalidateRange();
    return true;
}

bool ParseControllerSource(const std::string& text, ControllerSource& out, std::string* error)
{
    out = ControllerSource();
    return ForEachLine(text, error, [&out](const std::vector<std::string>& w, std::string& why) {
        const std::string& kind = w[0];
        // Hands the words from position from onwards to apply as key and value. A word without '='
        // arrives as a key with an empty value, which is how bare flags such as mirror are read.
        auto properties = [&](size_t from, auto&& apply) {
            for (size_t i = from; i < w.size(); ++i)
            {
                std::string key, value;
                if (!SplitProperty(w[i], key, value))
                    key = w[i];
                if (!apply(key, value))
                {
                    why = "bad property \"" + w[i] + "\"";
                    return false;
                }
            }
            return true;
        };
        if (kind == "parameter")
        {
            static const std::pair<const char*, uint32_t> kTypes[] = { { "float", vudarav::kFloatType }, { "int", vudarav::kIntType },
                                                                      { "bool", vudarav::kBoolType }, { "trigger", vudarav::kTriggerType } };
            ControllerSource::Parameter p;
            // 0 marks a type that was not recognised. It also stays when the line has fewer than
            // three words, so one test below covers both faults.
            p.type = 0;
            for (const auto& [name, code] : kTypes)
                if (w.size() >= 3 && w[1] == name)
                    p.type = code;
            if (p.type == 0 || w.size() > 4)
            {
                why = "a parameter is <float|int|bool|trigger> <name> [default]";
                return false;
            }
            p.name = w[2];
            if (w.size() == 4)
            {
                bool flag = false;
                // A default is a number or true/false and is kept as a float in either case, with
                // true as 1 and false as 0. The comma expression stores the value and yields true.
                if (!ParseFloat(w[3], p.value) && !(ParseBool(w[3], flag) && ((p.value = flag ? 1.0f : 0.0f), true)))
                {
                    why = "bad default \"" + w[3] + "\"";
                    return false;
                }
            }
            out.parameters.push_back(p);
            return true;
        }
        if (kind == "machine")
        {
            ControllerSource::Machine m;
            if (w.size() < 2)
            {
                why = "a machine needs a name";
                return false;
            }
            m.name = w[1];
            // The form (assignment), true stores a value and reports the property as accepted; a
            // key that matches nothing yields false and becomes the error. The layer and state
            // lines use it too.
            if (!properties(2, [&](const std::string& k, const std::string& v) { return k == "default" && ((m.defaultState = v), true); }))
                return false;
            out.machines.push_back(m);
            return true;
        }
        if (kind == "layer")
        {
            ControllerSource::Layer l;
            if (w.size() < 2)
            {
                why = "a layer needs a name";
                return false;
            }
            l.name = w[1];
            if (!properties(2, [&](const std::string& k, const std::string& v) {
                    if (k == "machine")
                        return (l.machine = v), true;
                    if (k == "weight")
                        return ParseFloat(v, l.weight);
                    return k == "additive" && ((l.additive = true), true);
                }))
                return false;
            out.layers.push_back(l);
            return true;
        }
        if (kind == "state")
        {
            ControllerSource::State s;
            if (w.size() < 3)
            {
                why = "a state needs its machine and name";
                return false;
            }
            s.machine = w[1];
            s.name = w[2];
            static const std::pair<const char*, int32_t> kBlends[] = { { "1d", vudarav::kBlend1D },
                                                                      { "simple", vudarav::kDirectional2DSimple },
                                                                      { "freeform", vudarav::kDirectional2DFreeform },
                                                                      { "cartesian", vudarav::kCartesian2DFreeform },
                                                                      { "direct", vudarav::kBlendDirect } };
            // Only the text is kept at this point. How a child is read depends on the blend kind,
            // and blend= may come after children= on the line.
            std::string children;
            if (!properties(3, [&](const std::string& k, const std::string& v) {
                    if (k == "clip")
                        return (s.clip = v), true;
                    if (k == "speed")
                        return ParseFloat(v, s.speed);
                    if (k == "tag")
                        return (s.tag = v), true;
                    if (k == "mirror")
                        return (s.mirror = true), true;
                    if (k == "normalized")
                        return (s.normalized = true), true;
                    if (k == "x")
                        return (s.x = v), true;
                    if (k == "y")
                        return (s.y = v), true;
                    if (k == "children")
                        return (children = v), true;
                    // A blend name that is not in the table falls out of the loop to the return
                    // below and is reported as a bad property.
                    if (k == "blend")
                        for (const auto& [name, type] : kBlends)
                            if (v == name)
                                return (s.blendType = type), true;
                    return false;
                }))
                return false;
            std::istringstream list(children);
            std::string entry;
            // Children are separated by commas and their fields by '@'. For a 1D blend
            // "walk@0,run@1" gives thresholds 0 and 1, a direct blend takes clip@parameter, and
            // the two-dimensional kinds take clip@x@y.
            while (std::getline(list, entry, ','))
            {
                ControllerSource::Child child;
                std::vector<std::string> parts;
                std::istringstream fields(entry);
                std::string field;
                while (std::getline(fields, field, '@'))
                    parts.push_back(field);
                bool ok = !parts.empty();
                if (ok)
                    child.clip = parts[0];
                if (s.blendType == vudarav::kBlendDirect)
                    ok = ok && parts.size() == 2 && ((child.parameter = parts[1]), true);
                else if (s.blendType == vudarav::kBlend1D)
                    ok = ok && parts.size() == 2 && ParseFloat(parts[1], child.threshold);
                else
                    ok = ok && parts.size() == 3 && ParseFloat(parts[1], child.x) && ParseFloat(parts[2], child.y);
                if (!ok)
                {
                    why = "bad child \"" + entry + "\"";
                    return false;
                }
                s.children.push_back(child);
            }
            // blend= and children= come together or not at all: the line fails if a blend has no
            // children, or if children are given without a blend.
            if ((s.blendType < 0) != s.children.empty())
            {
                why = "a blend state needs blend= and children=";
                return false;
            }
            out.states.push_back(s);
            return true;
        }
        if (kind == "transition")
        {
            ControllerSource::Transition t;
            if (w.size() < 4)
            {
                why = "a transition needs its machine, source and destination";
                return false;
            }
            t.machine = w[1];
            // The empty name stands for a transition from any state, and CompileController asks
            // for those with an empty string. The word any is therefore taken as a source and
            // cannot name a state here.
            t.from = w[2] == "any" ? std::string() : w[2];
            t.to = w[3];
            size_t i = 4;
            // Properties run up to the word when, and what follows it are conditions. A property
            // placed after when would be read as a condition.
            for (; i < w.size() && w[i] != "when"; ++i)
            {
                std::string key, value;
                if (!SplitProperty(w[i], key, value))
                    key = w[i];
                static const std::pair<const char*, int32_t> kSources[] = { { "source", vudarav::kFromSource },
                                                                           { "destination", vudarav::kFromDestination },
                                                                           { "source-destination", vudarav::kSourceThenDestination },
                                                                           { "destination-source", vudarav::kDestinationThenSource } };
                // Set by the branch that accepts the word, so an unknown key, a bad number and an
                // unknown interrupt value all end in the same error.
                bool ok = false;
                if (key == "exit")
                    ok = ParseFloat(value, t.exitTime) && ((t.hasExitTime = true), true);
                else if (key == "duration")
                    ok = ParseFloat(value, t.duration);
                else if (key == "offset")
                    ok = ParseFloat(value, t.offset);
                else if (key == "fixed")
                    ok = (t.fixed = true);
                else if (key == "self")
                    ok = (t.toSelf = true);
                else if (key == "interrupt")
                    for (const auto& [name, code] : kSources)
                        if (value == name)
                            ok = ((t.interruption = code), true);
                if (!ok)
                {
                    why = "bad property \"" + w[i] + "\"";
                    return false;
                }
            }
            // The increment steps over when. Without that word i is already at the end and moves
            // one past it, so the loop does not run.
            for (++i; i < w.size(); ++i)
            {
                ControllerSource::Condition c;
                const std::string& text = w[i];
                static const std::pair<const char*, uint32_t> kOperators[] = { { "==", vudarav::kConditionModeEquals },
                                                                              { "!=", vudarav::kConditionModeNotEqual },
                                                                              { ">", vudarav::kConditionModeGreater },
                                                                              { "<", vudarav::kConditionModeLess } };
                size_t at = std::string::npos;
                // Operators are tried in table order, and one at the very start does not count
                // because no parameter name precedes it. "speed>0.5" becomes the parameter speed,
                // the greater mode and the threshold 0.5.
                for (const auto& [op, mode] : kOperators)
                    if ((at = text.find(op)) != std::string::npos && at > 0)
                    {
                        c.parameter = text.substr(0, at);
                        c.mode = mode;
                        if (!ParseFloat(text.substr(at + std::strlen(op)), c.threshold))
                        {
                            why = "bad condition \"" + text + "\"";
                            return false;
                        }
                        break;
                    }
                // No operator was found, so the word is a plain test: "jump" asks for the
                // parameter to be set and "!grounded" for it not to be.
                if (c.parameter.empty())
                {
                    const bool negated = !text.empty() && text[0] == '!';
                    c.parameter = negated ? text.substr(1) : text;
                    c.mode = negated ? vudarav::kConditionModeIfNot : vudarav::kConditionModeIf;
                }
                t.conditions.push_back(c);
            }
            out.transitions.push_back(t);
            return true;
        }
        why = "unknown line \"" + kind + "\"";
        return false;
    });
}

// Builds parameters, then machines, then layers, and only afterwards looks at the collected
// problems. The clips must be finished beforehand, since their names and loop flags are read here.
bool CompileController(const ControllerSource& source, const std::vector<AnimationClip*>& clips, AnimatorController& controller,
                       std::string* error)
{
    va::memory::ChainedAllocator& allocator = controller.GetBlobAllocator();
    ControllerBuild build{ source, clips, controller, allocator, {}, {} };
    va::ControllerConstant& constant = controller.GetOrCreateControllerConstant();

    // Parameters: their value constant and defaults (triggers share the booleans' slots).
    std::vector<va::ValueConstant> parameters;
    std::vector<float> floats;
    std::vector<int32_t> ints;
    std::vector<bool> bools;
    for (const ControllerSource::Parameter& p : source.parameters)
    {
        // The index counts within the value's own type. A float, a bool and another float get 0, 0
        // and 1.
        uint32_t index = 0;
        if (p.type == va::kFloatType)
        {
            index = uint32_t(floats.size());
            floats.push_back(p.value);
        }
        else if (p.type == va::kIntType)
        {
            index = uint32_t(ints.size());
            // The default was parsed as a float, and the conversion drops the fraction, so 2.7
            // becomes 2.
            ints.push_back(int32_t(p.value));
        }
        else
        {
            index = uint32_t(bools.size());
            bools.push_back(p.value != 0.0f);
        }
        parameters.push_back(va::ValueConstant{ Hash(p.name), p.type, index });
        build.Name(p.name);
    }
    va::ValueArrayConstant* values = allocator.Construct<va::ValueArrayConstant>();
    SetValues(values->m_Count, values->m_ValueArray, parameters, allocator);
    constant.m_Values.Set(values);
    va::ValueArray* defaults = allocator.Construct<va::ValueArray>();
    SetValues(defaults->m_FloatCount, defaults->m_FloatValues, floats, allocator);
    SetValues(defaults->m_IntCount, defaults->m_IntValues, ints, allocator);
    bool* flags = NewArray(defaults->m_BoolCount, defaults->m_BoolValues, bools.size(), allocator);
    for (size_t i = 0; i < bools.size(); ++i)
        flags[i] = bools[i];
    constant.m_DefaultValues.Set(defaults);

    // State machines with their states and transitions.
    std::vector<va::StateMachineConstant*> machines;
    for (const ControllerSource::Machine& m : source.machines)
    {
        va::StateMachineConstant* machine = allocator.Construct<va::StateMachineConstant>();
        std::vector<const ControllerSource::State*> states;
        // The machine's states in source order. Their places in this list are the state numbers
        // that transitions and the default state refer to.
        for (const ControllerSource::State& s : source.states)
            if (s.machine == m.name)
                states.push_back(&s);
        // Looks only among this machine's states, so a transition cannot lead into another
        // machine.
        auto indexOf = [&](const std::string& name) -> int32_t {
            for (size_t i = 0; i < states.size(); ++i)
                if (states[i]->name == name)
                    return int32_t(i);
            return -1;
        };
        auto transitionsFrom = [&](const std::string& from) -> std::vector<va::TransitionConstant*> {
            std::vector<va::TransitionConstant*> made;
            for (const ControllerSource::Transition& t : source.transitions)
            {
                if (t.machine != m.name || t.from != from)
                    continue;
                const int32_t to = indexOf(t.to);
                // The problem is noted and the destination is clamped to 0 below, so that -1 is
                // not turned into a huge index. The compile still fails at the end.
                if (to < 0)
                    build.why = "no state " + t.to + " in " + m.name;
                va::TransitionConstant* transition = allocator.Construct<va::TransitionConstant>();
                std::vector<va::ConditionConstant*> conditions;
                for (const ControllerSource::Condition& c : t.conditions)
                {
                    va::ConditionConstant* condition = allocator.Construct<va::ConditionConstant>();
                    condition->m_ConditionMode = c.mode;
                    condition->m_EventID = build.ParameterID(c.parameter, true);
                    condition->m_EventThreshold = c.threshold;
                    conditions.push_back(condition);
                }
                SetPointers(transition->m_ConditionCount, transition->m_ConditionConstantArray, conditions, allocator);
                transition->m_DestinationState = uint32_t(std::max(to, 0));
                // Builds names such as "Base.Idle -> Base.Run", with AnyState in place of an empty
                // source. Both ids below are the hash of this text, so two transitions between the
                // same states share them.
                const std::string path = m.name + "." + (from.empty() ? std::string("AnyState") : from) + " -> " + m.name + "." + t.to;
                transition->m_FullPathID = Hash(path);
                transition->m_ID = Hash(path);
                transition->m_TransitionDuration = t.duration;
                transition->m_TransitionOffset = t.offset;
                transition->m_ExitTime = t.exitTime;
                transition->m_HasExitTime = t.hasExitTime;
                transition->m_HasFixedDuration = t.fixed;
                transition->m_InterruptionSource = t.interruption;
                transition->m_CanTransitionToSelf = t.toSelf;
                made.push_back(transition);
            }
            return made;
        };
        std::vector<va::StateConstant*> made;
        for (const ControllerSource::State* s : states)
        {
            va::StateConstant* state = allocator.Construct<va::StateConstant>();
            SetPointers(state->m_TransitionCount, state->m_TransitionConstantArray, transitionsFrom(s->name), allocator);
            // A state with neither clip nor blend plays nothing: its tree index is -1 and no tree
            // is built. Otherwise the index is 0, for the one tree that the state owns.
            const bool plays = s->blendType >= 0 || !s->clip.empty();
            SetValues(state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray, std::vector<int32_t>{ plays ? 0 : -1 }, allocator);
            if (plays)
                SetPointers(state->m_BlendTreeCount, state->m_BlendTreeConstantArray, std::vector<va::BlendTreeConstant*>{ build.Tree(*s) },
                            allocator);
            const std::string path = m.name + "." + s->name;
            // The plain name and the name with its machine are hashed separately, so a state can
            // be referred to as "Idle" or as "Base.Idle".
            state->m_NameID = Hash(s->name);
            state->m_PathID = Hash(path);
            state->m_FullPathID = Hash(path);
            state->m_TagID = s->tag.empty() ? 0 : Hash(s->tag);
            state->m_Speed = s->speed;
            state->m_Mirror = s->mirror;
            // Only a state with a single clip takes over that clip's loop flag; a blend state
            // keeps the record's default.
            if (s->blendType < 0 && !s->clip.empty())
                for (AnimationClip* clip : clips)
                    if (s->clip == clip->GetName())
                        state->m_Loop = clip->IsLooping();
            build.Name(s->name);
            build.Name(path);
            if (!s->tag.empty())
                build.Name(s->tag);
            made.push_back(state);
        }
        SetPointers(machine->m_StateCount, machine->m_StateConstantArray, made, allocator);
        SetPointers(machine->m_AnyStateTransitionCount, machine->m_AnyStateTransitionConstantArray, transitionsFrom(std::string()), allocator);
        // Without a default= the first state is used. A name that is given but not found is noted
        // as a problem and clamped to 0 like a missing destination.
        const int32_t defaultState = m.defaultState.empty() ? 0 : indexOf(m.defaultState);
        if (defaultState < 0)
            build.why = "no default state " + m.defaultState + " in " + m.name;
        machine->m_DefaultState = uint32_t(std::max(defaultState, 0));
        // One motion set goes with the single entry that each state's tree index array was given
        // above.
        machine->m_MotionSetCount = 1;
        machines.push_back(machine);
    }
    SetPointers(constant.m_StateMachineCount, constant.m_StateMachineArray, machines, allocator);

    std::vector<va::LayerConstant*> layers;
    for (const ControllerSource::Layer& l : source.layers)
    {
        va::LayerConstant* layer = allocator.Construct<va::LayerConstant>();
        // Layers refer to machines by position, which matches the order of the array built above.
        // The loop does not stop at a match, so of two machines with the same name the later one
        // is used.
        int32_t index = -1;
        for (size_t i = 0; i < source.machines.size(); ++i)
            if (source.machines[i].name == l.machine)
                index = int32_t(i);
        if (index < 0)
            build.why = "no machine " + l.machine + " for layer " + l.name;
        layer->m_StateMachineIndex = uint32_t(std::max(index, 0));
        layer->m_Binding = Hash(l.name);
        layer->m_DefaultWeight = l.weight;
        layer->m_LayerBlendingMode = l.additive ? 1 : 0;
        build.Name(l.name);
        layers.push_back(layer);
    }
    SetPointers(constant.m_LayerCount, constant.m_LayerArray, layers, allocator);
    // The one place where the problems noted by the helpers and the loops turn into a failure. The
    // message is that of the last problem found.
    if (!build.why.empty())
        return Fail(error, std::string(controller.GetName()) + ": " + build.why);

    // Clip indices in the trees are places in clipList, so the clips are added in that order. The
    // indices are right only if the controller's list was empty before.
    for (AnimationClip* clip : build.clipList)
        controller.GetAnimationClips().push_back(PPtr<AnimationClip>(clip));
    // Measured after the last record has been attached, because the size covers the whole
    // constant.
    controller.SetControllerSize(MeasureBlobImage(constant, allocator));
    return true;
}

bool ParseOverrideSource(const std::string& text, OverrideSource& out, std::string* error)
{
    out = OverrideSource();
    // The result is kept instead of returned, because a missing controller line can be seen only
    // after the whole text has been read.
    const bool read = ForEachLine(text, error, [&out](const std::vector<std::string>& w, std::string& why) {
        if (w[0] == "controller" && w.size() == 2)
            out.controller = w[1];
        else if (w[0] == "replace" && w.size() == 3)
            out.replacements.emplace_back(w[1], w[2]);
        else if (w[0] == "controller" || w[0] == "replace")
        {
            // A known keyword with the wrong number of words gets the expected form as its
            // message, while an unknown keyword is reported as such below.
            why = w[0] == "controller" ? "an override names its controller as controller <name>"
                                       : "a replacement is replace <original clip> <replacement clip>";
            return false;
        }
        else
        {
            why = "unknown line \"" + w[0] + "\"";
            return false;
        }
        return true;
    });
    // Testing read first keeps the message of a bad line from being replaced by this one.
    if (read && out.controller.empty())
        return Fail(error, "an override names the controller it overrides");
    return read;
}

bool CompileOverrideController(const OverrideSource& source, const std::vector<AnimationClip*>& clips,
                               const std::vector<RuntimeAnimatorController*>& controllers, AnimatorOverrideController& controller,
                               std::string* error)
{
    RuntimeAnimatorController* base = nullptr;
    // The first controller with the name wins. The candidates are of the common base type, so the
    // base need not be a plain animator controller.
    for (RuntimeAnimatorController* candidate : controllers)
        if (source.controller == candidate->GetName())
        {
            base = candidate;
            break;
        }
    if (base == nullptr)
        return Fail(error, std::string(controller.GetName()) + ": no controller " + source.controller);
    auto find = [&clips](const std::string& name) -> AnimationClip* {
        for (AnimationClip* clip : clips)
            if (name == clip->GetName())
                return clip;
        return nullptr;
    };
    controller.SetController(PPtr<RuntimeAnimatorController>(base));
    AnimatorOverrideController::ClipOverrides& pairs = controller.GetClipOverridePairs();
    // Cleared first, so the pairs come from the source alone even if the object already held some.
    pairs.clear();
    for (const auto& [original, replacement] : source.replacements)
    {
        AnimationClip* from = find(original);
        AnimationClip* to = find(replacement);
        // Both clips must exist. If both are missing, the message names the original one.
        if (from == nullptr || to == nullptr)
            return Fail(error, std::string(controller.GetName()) + ": no clip " + (from == nullptr ? original : replacement));
        pairs.push_back(AnimationClipOverride{ PPtr<AnimationClip>(from), PPtr<AnimationClip>(to) });
    }
    // Done once the pairs are complete, so that nothing cached under earlier pairs stays in use.
    controller.ClearCaches();
    return true;
}
