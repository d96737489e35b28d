// Stored data of the 2D classes, as older or odd files hold it, read by name and repaired.
#include "Runtime/Physics2D/Physics2D.h"

#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Testing/Physics2DTestScene.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace physics2dlayoutstests
{
using namespace physics2dtestscene;

// One stored field of a chosen name and form.
struct StoredField
{
    // Says which member holds the value: kFloat uses f, kInt and kBool use i, kVector2 and kMotor
    // use v, and kWords uses words. The other members keep their defaults and are not written.
    enum Kind
    {
        kFloat,
        kInt,
        kBool,
        kVector2,
        kMotor,
        kWords
    };
    Kind kind = kFloat;
    std::string name;
    float f = 0.0f;
    int32_t i = 0;
    Vector2f v = Vector2f(0, 0);
    std::vector<uint32_t> words;
};

// Common start of the helpers below. The value is left at its default, so each helper must set the
// member that its kind reads.
StoredField Field(StoredField::Kind kind, const char* name)
{
    StoredField s;
    s.kind = kind;
    s.name = name;
    return s;
}
StoredField Float(const char* name, float f)
{
    StoredField s = Field(StoredField::kFloat, name);
    s.f = f;
    return s;
}
StoredField Int(const char* name, int32_t i)
{
    StoredField s = Field(StoredField::kInt, name);
    s.i = i;
    return s;
}
// Kept as 1 or 0 in i; StoredObject::Transfer turns it back into a real bool, so the stored field
// has the type and size of one.
StoredField Bool(const char* name, bool b)
{
    StoredField s = Field(StoredField::kBool, name);
    s.i = b ? 1 : 0;
    return s;
}
StoredField Vector(const char* name, float x, float y)
{
    StoredField s = Field(StoredField::kVector2, name);
    s.v = Vector2f(x, y);
    return s;
}
// Speed travels in v.x and force in v.y. No unit is implied: the numbers are stored as given, in
// whatever unit the imitated version used.
StoredField Motor(const char* name, float speed, float force)
{
    StoredField s = Field(StoredField::kMotor, name);
    s.v = Vector2f(speed, force);
    return s;
}
StoredField Words(const char* name, std::vector<uint32_t> words)
{
    StoredField s = Field(StoredField::kWords, name);
    s.words = std::move(words);
    return s;
}

// An object of any stored layout: the fields in order under a class version.
struct StoredObject
{
    int16_t version = 1;
    std::vector<StoredField> fields;

    // The same code runs for the type tree generator and for the byte writer, so the tree
    // describes the bytes exactly, whatever fields a case lists. A new kind needs a case here, or
    // its field is left out of both.
    template<class TF>
    void Transfer(TF& t)
    {
        // Goes into the type tree, where the class's own transfer finds it and chooses its
        // conversions for older data.
        t.SetVersion(version);
        for (StoredField& f : fields)
            switch (f.kind)
            {
            case StoredField::kFloat: t.Transfer(f.f, f.name.c_str()); break;
            case StoredField::kInt: t.Transfer(f.i, f.name.c_str()); break;
            case StoredField::kBool:
            {
                // A one-byte value followed by alignment, so that the next field starts on a
                // four-byte boundary.
                bool b = f.i != 0;
                t.Transfer(b, f.name.c_str());
                t.Align();
                break;
            }
            case StoredField::kVector2: t.Transfer(f.v, f.name.c_str()); break;
            case StoredField::kMotor:
            {
                // Goes through the real motor struct, so its nested field names and layout are
                // those the joint expects to find.
                JointMotor2D motor;
                motor.m_MotorSpeed = f.v.x;
                motor.m_MaximumMotorForce = f.v.y;
                t.Transfer(motor, f.name.c_str());
                break;
            }
            case StoredField::kWords:
            {
                dynamic_array<uint32_t> words(kMemTempAlloc);
                words.assign(f.words.begin(), f.words.end());
                t.Transfer(words, f.name.c_str());
                break;
            }
            }
    }
};

// Reads the stored object into a new object of the class by name, repairs it and checks it.
void ReadStored(const char* className, StoredObject& stored, const std::function<void(Object&)>& check)
{
    // Works in three stages: describe the stored object as a tree under the class's name, write
    // its bytes, then read them by name into a real object. The reader sees only the tree and the
    // bytes, as with an old file, so missing, renamed and differently typed fields take the normal
    // paths.
    const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByName(className);
    ASSERT_NE(nullptr, type);
    TypeTree tree;
    TypeTreeTransfer generator(tree, 0, nullptr, 0);
    // The root node carries the real class's name rather than StoredObject's, since field renames
    // are registered per class.
    generator.BeginTransfer("Base", className, nullptr, 0);
    stored.Transfer(generator);
    generator.EndTransfer();
    const std::vector<uint8_t> bytes = transfertest::WriteStreamed(stored);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    MemoryCacheReader reader(data);
    // There is no reset to defaults here, so a field that the case does not store starts from
    // whatever Produce leaves in it. A check should therefore look at stored fields, or at those
    // that the conversion or repair sets.
    Object* object = Object::Produce(type);
    ASSERT_NE(nullptr, object);
    ReadObjectSafe(*object, tree, reader, 0, data.size(), 0);
    // Range repairs are made here and not by the read, so this must come before the check. The
    // object is not woken, so the checks see stored state only.
    object->CheckConsistency();
    // A failed ASSERT inside a check leaves only that check, so the object is still destroyed
    // below.
    check(*object);
    Object::DestroyAndFree(object);
}

TEST(Physics2DLayouts, OlderAndOddDataIsConvertedAndRepaired)
{
    // Declared first, so it is destroyed last and outlives everything else the test makes.
    Physics2DTestScene scene;
    struct Case
    {
        const char* name;
        const char* className;
        int16_t version;
        std::vector<StoredField> fields;
        std::function<void(Object&)> check;
    };
    auto settings = [](Object& o) -> const Physics2DSettingsValues& { return static_cast<Physics2DSettings&>(o).GetValues(); };
    // Each case stores only the one or two fields it is about, so a failure points at one
    // conversion or repair. Some results are not plain clamps: a box centre of (NaN, 3) loses its
    // good half too and gives y = 0, and a body type of 3 falls back to dynamic instead of the
    // nearest valid value. The fixed-angle case masks the constraints, so other bits do not matter
    // to it.
    const std::vector<Case> cases = {
        { "too few velocity iterations", "Physics2DSettings", 3, { Int("m_VelocityIterations", -5) },
          [&](Object& o) { EXPECT_EQ(1, settings(o).velocityIterations); } },
        { "a contact offset above 1", "Physics2DSettings", 3, { Float("m_DefaultContactOffset", 5.0f) },
          [&](Object& o) { EXPECT_FLOAT_EQ(1.0f, settings(o).defaultContactOffset); } },
        { "a contact offset of 0", "Physics2DSettings", 3, { Float("m_DefaultContactOffset", 0.0f) },
          [&](Object& o) { EXPECT_FLOAT_EQ(0.0001f, settings(o).defaultContactOffset); } },
        { "the old name of the trigger switch", "Physics2DSettings", 2, { Bool("m_RaycastsHitTriggers", false) },
          [&](Object& o) { EXPECT_FALSE(settings(o).queriesHitTriggers); } },
        { "a short layer matrix", "Physics2DSettings", 3, { Words("m_LayerCollisionMatrix", { 0x1u, 0x2u }) },
          [&](Object& o) {
              // Two stored rows must grow to 32. Row 1 keeps its stored 0x2, while the missing
              // rows are filled with ones, which means that they collide with every layer.
              const dynamic_array<uint32_t>& matrix = static_cast<Physics2DSettings&>(o).GetLayerCollisionMatrix();
              ASSERT_EQ(32u, matrix.size());
              EXPECT_EQ(0x2u, matrix[1]);
              EXPECT_EQ(0xFFFFFFFFu, matrix[31]);
              // Layers 31 and 7 both lie in the filled rows, so the pair is not ignored whichever
              // row is looked up.
              EXPECT_FALSE(static_cast<Physics2DSettings&>(o).GetIgnoreLayerCollision(31, 7));
          } },
        { "a version-1 circle's centre", "CircleCollider2D", 1, { Vector("m_Center", 2, 3) },
          [](Object& o) {
              // The old m_Center lands in the offset unchanged, as (2, 3).
              EXPECT_EQ(2.0f, static_cast<CircleCollider2D&>(o).GetOffset().x);
              EXPECT_EQ(3.0f, static_cast<CircleCollider2D&>(o).GetOffset().y);
          } },
        { "a version-1 box's centre that is not finite", "BoxCollider2D", 1, { Vector("m_Center", std::numeric_limits<float>::quiet_NaN(), 3) },
          [](Object& o) { EXPECT_EQ(0.0f, static_cast<BoxCollider2D&>(o).GetOffset().y); } },
        { "a circle used by a composite", "CircleCollider2D", 2, { Bool("m_UsedByComposite", true) },
          [](Object& o) { EXPECT_FALSE(static_cast<CircleCollider2D&>(o).GetUsedByComposite()); } },
        { "a body without a body type", "Rigidbody2D", 4, { Int("m_BodyType", 3) },
          [](Object& o) { EXPECT_EQ(kRigidbodyDynamic, static_cast<Rigidbody2D&>(o).GetBodyType()); } },
        { "a negative interpolation mode", "Rigidbody2D", 4, { Int("m_Interpolate", -1) },
          [](Object& o) { EXPECT_EQ(kInterpolateNone, static_cast<Rigidbody2D&>(o).GetInterpolation()); } },
        { "a version-3 kinematic body", "Rigidbody2D", 3, { Bool("m_IsKinematic", true) },
          [](Object& o) { EXPECT_EQ(kRigidbodyKinematic, static_cast<Rigidbody2D&>(o).GetBodyType()); } },
        { "a version-1 body with a fixed angle", "Rigidbody2D", 1, { Bool("m_FixedAngle", true) },
          [](Object& o) { EXPECT_EQ(kFreezeRotation, static_cast<Rigidbody2D&>(o).GetConstraints() & kFreezeRotation); } },
        { "the old collision switch of a joint", "HingeJoint2D", 4, { Bool("m_CollideConnected", true) },
          [](Object& o) { EXPECT_TRUE(static_cast<HingeJoint2D&>(o).GetEnableCollision()); } },
        { "a version-1 slider angle", "SliderJoint2D", 1, { Float("m_Angle", 0.0f) },
          [](Object& o) {
              // A stored 0 is the telling input: a change of scale or sign alone would leave it at
              // 0, so -90 shows that the conversion shifts the angle.
              EXPECT_FLOAT_EQ(-90.0f, static_cast<SliderJoint2D&>(o).m_Angle);
              // Not stored by the case: the conversion from version 1 turns it on, while the
              // version-2 slider below ends with it off.
              EXPECT_TRUE(static_cast<SliderJoint2D&>(o).m_AutoConfigureAngle);
          } },
        { "a version-2 slider motor in degrees", "SliderJoint2D", 2, { Motor("m_Motor", 180.0f, 10000.0f) },
          [](Object& o) {
              // 180 degrees times pi / 180 gives 3.1415927 radians. Only data of the older version
              // may be converted, or each load and save would shrink the speed again.
              EXPECT_FLOAT_EQ(3.1415927f, static_cast<SliderJoint2D&>(o).m_Motor.m_MotorSpeed);
              EXPECT_FALSE(static_cast<SliderJoint2D&>(o).m_AutoConfigureAngle);
          } },
        { "a negative break force", "FixedJoint2D", 4, { Float("m_BreakForce", -5.0f) },
          [](Object& o) { EXPECT_EQ(0.0f, static_cast<FixedJoint2D&>(o).GetBreakForce()); } },
        { "a version-3 spring loses its automation", "SpringJoint2D", 3, { Bool("m_AutoConfigureDistance", true) },
          [](Object& o) {
              // The stored true is overridden because of the version. The connected anchor's
              // switch must end up off as well, although the case does not store it.
              EXPECT_FALSE(static_cast<SpringJoint2D&>(o).m_AutoConfigureDistance);
              EXPECT_FALSE(static_cast<SpringJoint2D&>(o).GetAutoConfigureConnectedAnchor());
          } },
        { "a force mode out of range", "PointEffector2D", 1, { Int("m_ForceMode", 5), Int("m_ForceSource", 7) },
          [](Object& o) {
              // The two fields are repaired differently: a mode of 5 is brought down to 2, while a
              // source of 7 falls back to 0.
              EXPECT_EQ(2, static_cast<PointEffector2D&>(o).m_ForceMode);
              EXPECT_EQ(0, static_cast<PointEffector2D&>(o).m_ForceSource);
          } },
        { "a surface arc that is not a number", "PlatformEffector2D", 1,
          { Float("m_SurfaceArc", std::numeric_limits<float>::quiet_NaN()), Float("m_RotationalOffset", 400.0f) },
          [](Object& o) {
              // A value that is not a number passes unnoticed through plain less-than and
              // greater-than clamps, since both comparisons are false, so it needs handling of its
              // own.
              EXPECT_EQ(0.0f, static_cast<PlatformEffector2D&>(o).m_SurfaceArc);
              // The offset is clamped just below a full turn and not wrapped; wrapping 400 would
              // give 40.
              EXPECT_FLOAT_EQ(359.9999f, static_cast<PlatformEffector2D&>(o).m_RotationalOffset);
          } },
        { "a version-1 area effector uses the global angle", "AreaEffector2D", 1, { Float("m_ForceDirection", 45.0f) },
          [](Object& o) {
              // Two mechanisms meet here: the version turns the global angle on, and the
              // registered rename carries m_ForceDirection's 45 over to m_ForceAngle.
              EXPECT_TRUE(static_cast<AreaEffector2D&>(o).m_UseGlobalAngle);
              EXPECT_FLOAT_EQ(45.0f, static_cast<AreaEffector2D&>(o).m_ForceAngle);
          } },
        { "a material out of range", "PhysicsMaterial2D", 1, { Float("friction", -1.0f), Float("bounciness", 2e6f) },
          [](Object& o) {
              // Each value breaks one end of the range: friction -1 rises to 0 and bounciness
              // 2,000,000 drops to 100,000. Both limits are exact as floats, so plain equality is
              // enough.
              EXPECT_EQ(0.0f, static_cast<PhysicsMaterial2D&>(o).GetFriction());
              EXPECT_EQ(100000.0f, static_cast<PhysicsMaterial2D&>(o).GetBounciness());
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy, because the cases are const while Transfer hands out its fields by
        // non-const reference.
        StoredObject stored;
        stored.version = c.version;
        stored.fields = c.fields;
        ReadStored(c.className, stored, c.check);
    }
    // The settings read above pushed their values into the library: put the defaults back.
    PushPhysics2DTuningValues(Physics2DSettingsValues());
}

// Every stored 2D class, in the order the component fuzz target numbers them.
const char* const kStoredClasses[] = { "Physics2DSettings", "PhysicsMaterial2D", "Rigidbody2D", "BoxCollider2D", "CapsuleCollider2D",
                                       "CircleCollider2D", "EdgeCollider2D", "PolygonCollider2D", "CompositeCollider2D", "DistanceJoint2D",
                                       "FixedJoint2D", "FrictionJoint2D", "HingeJoint2D", "SliderJoint2D", "SpringJoint2D", "WheelJoint2D",
                                       "RelativeJoint2D", "TargetJoint2D", "AreaEffector2D", "PointEffector2D", "PlatformEffector2D",
                                       "SurfaceEffector2D", "BuoyancyEffector2D", "ConstantForce2D" };

// Takes defaults to bytes, reads them into a second object and writes that one again. Comparing
// bytes instead of members covers every stored field without listing them, so a new field is
// tested with no change here.
TEST(Physics2DLayouts, EveryClassReadsBackWhatItWrote)
{
    Physics2DTestScene scene;
    for (const char* className : kStoredClasses)
    {
        SCOPED_TRACE(className);
        const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByName(className);
        ASSERT_NE(nullptr, type);
        Object* written = Object::Produce(type);
        written->ResetToDefaults();
        dynamic_array<uint8_t> data(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*written, data, 0));
        TypeTree tree;
        GenerateTypeTree(*written, tree, 0);
        // The stored tree describes the written bytes: a name-checked read ends on the last field
        // (only the padding after trailing one-byte fields is left), and writing what was read
        // gives the same bytes.
        Object* read = Object::Produce(type);
        // The second object is not reset here, so a field that the read skipped would not be set
        // to its default by this test.
        MemoryCacheReader reader(data);
        const size_t end = ReadObjectSafe(*read, tree, reader, 0, data.size(), 0);
        EXPECT_LE(end, data.size());
        // Padding to four bytes leaves at most three unread. If the last field is a bool at byte 8
        // of 12, the read ends at 9, and 9 + 3 = 12 still passes; an end of 8 would mean that a
        // field was missed.
        EXPECT_GE(end + 3, data.size());
        dynamic_array<uint8_t> again(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*read, again, 0));
        // The sizes are compared first because this form of std::equal takes no end for the second
        // range and would run past a shorter one.
        EXPECT_TRUE(data.size() == again.size() && std::equal(data.begin(), data.end(), again.begin()));
        Object::DestroyAndFree(read);
        Object::DestroyAndFree(written);
    }
    PushPhysics2DTuningValues(Physics2DSettingsValues());
}

// Every Vector2f node of a stored 2D class, a field or an element of a list or a path, carries
// the meta flag 0x200000 in its type tree.
TEST(Physics2DLayouts, EveryVector2NodeCarriesItsMetaFlag)
{
    Physics2DTestScene scene;
    for (const char* className : kStoredClasses)
    {
        SCOPED_TRACE(className);
        const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByName(className);
        ASSERT_NE(nullptr, type);
        Object* object = Object::Produce(type);
        object->ResetToDefaults();
        TypeTree tree;
        GenerateTypeTree(*object, tree, 0);
        // The node list is flat, so one pass also meets nested fields and list elements. A class
        // without a Vector2f node simply passes.
        for (size_t i = 0; i < tree.Nodes().size(); ++i)
        {
            const TypeTreeIterator node(&tree, i);
            if (std::strcmp(node.Type(), "Vector2f") == 0)
            {
                // Tested as a mask, since a node may carry other flags besides this one.
                EXPECT_NE(0u, node.GetNode().m_MetaFlag & 0x200000u) << "node " << node.Name();
            }
        }
        Object::DestroyAndFree(object);
    }
}

// The material's two coefficients are floats that carry meta flag 4 in its type tree.
TEST(Physics2DLayouts, TheMaterialsCoefficientsCarryMetaFlagFour)
{
    Physics2DTestScene scene;
    Object* object = Object::Produce(GetTypeRegistry().FindTypeByName("PhysicsMaterial2D"));
    ASSERT_NE(nullptr, object);
    object->ResetToDefaults();
    TypeTree tree;
    GenerateTypeTree(*object, tree, 0);
    // Counts the matches, since otherwise a renamed coefficient would never be looked at and the
    // test would pass having checked nothing.
    int found = 0;
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        if (std::strcmp(node.Name(), "friction") == 0 || std::strcmp(node.Name(), "bounciness") == 0)
        {
            ++found;
            EXPECT_STREQ("float", node.Type());
            // Compared whole and not as a mask: any further flag on the node is a failure.
            EXPECT_EQ(4u, node.GetNode().m_MetaFlag) << "node " << node.Name();
        }
    }
    EXPECT_EQ(2, found);
    Object::DestroyAndFree(object);
}

// Replaces an existing file but makes no folders, so a missing corpus folder fails at the open.
// That failure leaves only this function, and the generator goes on to the next seed. Binary mode
// keeps bytes that look like line ends unchanged.
void SaveSeed(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Copies the bits in the machine's own byte order, the same way the geometry fuzz target reads
// them back, so a NaN goes through as it is.
void AppendFloat(std::vector<uint8_t>& bytes, float value)
{
    uint8_t raw[sizeof(float)];
    std::memcpy(raw, &value, sizeof(float));
    bytes.insert(bytes.end(), raw, raw + sizeof(float));
}

// Writes the 2D fuzz targets' seed corpora when ORVEX_PHYSICS2D_CORPUS_DIR names the Testing
// folder: each class's default bytes for the streamed and the name-checked reader, and paths
// of the collider geometry (a square with a hole, overlapping and touching boxes, a pentagon
// with a point that is not a number, a path far beyond the merge range).
TEST(Physics2DLayouts, SeedCorpusGenerator)
{
    const char* dir = std::getenv("ORVEX_PHYSICS2D_CORPUS_DIR");
    // Skipped in ordinary test runs, since it writes files and checks little.
    if (dir == nullptr)
        GTEST_SKIP() << "ORVEX_PHYSICS2D_CORPUS_DIR not set";
    Physics2DTestScene scene;
    const std::string components = std::string(dir) + "/Physics2DComponentCorpus/";
    // The index becomes the seed's first byte, by which the component fuzz target picks its class.
    // The two class lists must therefore keep the same order, or a seed's bytes would be read as
    // another class.
    for (size_t index = 0; index < sizeof(kStoredClasses) / sizeof(kStoredClasses[0]); ++index)
    {
        Object* object = Object::Produce(GetTypeRegistry().FindTypeByName(kStoredClasses[index]));
        object->ResetToDefaults();
        dynamic_array<uint8_t> data(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*object, data, 0));
        Object::DestroyAndFree(object);
        // Only the two readers that take the data in the byte order it was written in; readers 1
        // and 3 expect it swapped.
        for (uint8_t reader : { uint8_t(0), uint8_t(2) })
        {
            // For example, BoxCollider2D is at index 3, so its name-checked seed starts with the
            // bytes 3 and 2, followed by the object's data.
            std::vector<uint8_t> seed = { uint8_t(index), reader };
            seed.insert(seed.end(), data.begin(), data.end());
            SaveSeed(components + kStoredClasses[index] + (reader == 0 ? "-streamed" : "-safe"), seed);
        }
    }
    PushPhysics2DTuningValues(Physics2DSettingsValues());

    // Flags, then paths of a count and points: small points are two signed eighths.
    const std::string geometry = std::string(dir) + "/Physics2DGeometryCorpus/";
    // Two coordinates make a point, so eight numbers give a count byte of 4. Each must fit a
    // signed byte: -16 is stored as 0xF0 and read back as -16 / 8 = -2 units.
    auto smallPath = [](std::vector<uint8_t>& bytes, std::initializer_list<int> coordinates) {
        bytes.push_back(uint8_t(coordinates.size() / 2));
        for (int c : coordinates)
            bytes.push_back(uint8_t(int8_t(c)));
    };
    {
        // Flag 4 alone: small points, cleaning on, even-odd off. The outer square spans -2 to 2
        // units and runs counter-clockwise; the inner one spans -1 to 1 and runs clockwise, so
        // their windings cancel inside the hole.
        std::vector<uint8_t> seed = { 4 };
        smallPath(seed, { -16, -16, 16, -16, 16, 16, -16, 16 });
        smallPath(seed, { -8, -8, -8, 8, 8, 8, 8, -8 });
        SaveSeed(geometry + "square-with-hole", seed);
    }
    {
        // Adds flag 8 for the turning and mirroring matrix. In units, before the matrix, the boxes
        // are (0, 0)-(2, 1), (1, 0.5)-(3, 1.5) and (3, 0)-(5, 1): the first two overlap, and the
        // third only touches the second, along x = 3.
        std::vector<uint8_t> seed = { 4 | 8 };
        smallPath(seed, { 0, 0, 16, 0, 16, 8, 0, 8 });
        smallPath(seed, { 8, 4, 24, 4, 24, 12, 8, 12 });
        smallPath(seed, { 24, 0, 40, 0, 40, 8, 24, 8 });
        SaveSeed(geometry + "overlapping-and-touching-boxes", seed);
    }
    {
        // Flag 1 is the even-odd union with raw float points; the 5 is the first path's point
        // count.
        std::vector<uint8_t> seed = { 1, 5 };
        for (int i = 0; i < 5; ++i)
        {
            const float angle = float(i) * 2.0f * 3.14159265f / 5.0f;
            AppendFloat(seed, std::sin(angle));
            // Only y is spoiled, so the fourth point has one finite coordinate and one that is not
            // a number.
            AppendFloat(seed, i == 3 ? std::numeric_limits<float>::quiet_NaN() : std::cos(angle));
        }
        // A second, sound path of three points follows, so the input still holds usable geometry
        // after the spoiled one.
        seed.push_back(3);
        for (float v : { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f })
            AppendFloat(seed, v);
        SaveSeed(geometry + "pentagon-with-nan", seed);
    }
    {
        // Flag 2 turns cleaning off. The corners at 1e30 are still finite floats, so they test the
        // range limit and not the handling of NaN.
        std::vector<uint8_t> seed = { 2, 4 };
        for (float v : { -1e30f, -1e30f, 1e30f, -1e30f, 1e30f, 1e30f, -1e30f, 1e30f })
            AppendFloat(seed, v);
        // The second path is a square from 900,000 to 1,000,000 on both axes, large but far
        // smaller than the first, which encloses it.
        seed.push_back(4);
        for (float v : { 9e5f, 9e5f, 1e6f, 9e5f, 1e6f, 1e6f, 9e5f, 1e6f })
            AppendFloat(seed, v);
        SaveSeed(geometry + "huge-paths", seed);
    }
}
} // namespace physics2dlayoutstests
