// The procedural texture kit: a small generator of our own behind the calls procedural materials
// make. A package ("assembly") holds one or more graphs of image nodes with their inputs and
// outputs; the linker takes pushed packages, output formats, constants and a selection and links
// them into linked bytes; the engine side makes a handle from linked bytes, takes input values,
// computes the selected outputs synchronously (every callback runs on the calling thread, inside
// the computation) and hands each result over in the pixel format the linker was asked for.
// Stands on the core only (and libsquish for DXT). One thread at a time per context, linker
// handle or handle; different handles may run on different threads. Formats: docs/substance-kit.md.
//
// Done here: package and linked-byte parsing with every count, offset and reference checked (a
// malformed block is an error code, never a crash), UID collisions, constants, selection, the
// node kinds of the package format, "$outputsize", "$randomseed" and "$time", image inputs
// fetched through the image-input callback (RGBA, RGB and luminance, 8 and 16 bits), channel
// shuffles with levels, mip chains, RGBA8, DXT1, DXT5, ETC1 and PVRTC 4 bpp results, the memory
// budget of the hardware-resource record.
// Not done here: anything a real procedural graph offers beyond these node kinds.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int32_t SubstanceResult; // 0 on success

enum SubstanceErrorCode : int32_t
{
    kSubstanceOK = 0,
    kSubstanceErrorInvalidArgument = 1,
    kSubstanceErrorMalformedPackage = 2,
    kSubstanceErrorMalformedLinkedData = 3,
    kSubstanceErrorUnknownUID = 4,
    kSubstanceErrorUnknownInput = 5,
    kSubstanceErrorTypeMismatch = 6,
    kSubstanceErrorOutOfMemory = 7,
    kSubstanceErrorIndexOutOfRange = 8,
    kSubstanceErrorVersion = 9,
    kSubstanceErrorNothingToLink = 10,
    kSubstanceErrorNotSelectable = 11, // an internal output
};

struct SubstanceLinkerContext;
struct SubstanceLinkerHandle;
struct SubstanceContext;
struct SubstanceHandle;

// ---- Values the engine side and the kit agree on

// Input value types (the engine's internal types): 0-3 float1-4, 4 integer, 5 image,
// 8-10 integer2-4. 6 and 7 are not used.
enum SubstanceInputType : uint32_t
{
    kSubstanceInputFloat = 0,
    kSubstanceInputFloat2 = 1,
    kSubstanceInputFloat3 = 2,
    kSubstanceInputFloat4 = 3,
    kSubstanceInputInteger = 4,
    kSubstanceInputImage = 5,
    kSubstanceInputInteger2 = 8,
    kSubstanceInputInteger3 = 9,
    kSubstanceInputInteger4 = 10,
};

// Pixel formats of results and of image inputs. Image inputs take 0 (RGBA8), 8 (RGB8) or 12
// (luminance 8), each plus kSubstancePixel16Bits for 16 bits per channel.
enum SubstancePixelFormat : uint32_t
{
    kSubstancePixelRGBA8 = 0,
    kSubstancePixelDXT1 = 1,
    kSubstancePixelPVRTC4 = 7,
    kSubstancePixelRGB8 = 8,
    kSubstancePixelETC1 = 11,
    kSubstancePixelLuminance8 = 12,
    kSubstancePixel16Bits = 16,
    kSubstancePixelDXT5 = 17,
};

// Callback kinds of the engine context and of the linker context.
enum SubstanceCallbackKind : uint32_t
{
    kSubstanceCallbackAllocate = 1,           // void* (size_t bytes, size_t alignment)
    kSubstanceCallbackFree = 2,               // void (void* block)
    kSubstanceCallbackOutputCompleted = 3,    // void (SubstanceHandle*, uint32_t outputIndex)
    kSubstanceCallbackBudgetExceeded = 5,     // void (SubstanceHandle*)
    kSubstanceCallbackImageInputRequest = 6,  // void (SubstanceHandle*, uint32_t inputIndex, const SubstanceImageRecord* request)
    kSubstanceCallbackImageInputRelease = 7,  // void (SubstanceHandle*, uint32_t inputIndex)
    kSubstanceLinkerCallbackUIDCollision = 4, // void (uint32_t kind, uint32_t oldUID, uint32_t newUID); kind 0 output, 1 input
};

typedef void* (*SubstanceAllocateCallback)(size_t bytes, size_t alignment);
typedef void (*SubstanceFreeCallback)(void* block);
typedef void (*SubstanceOutputCompletedCallback)(SubstanceHandle* handle, uint32_t outputIndex);
typedef void (*SubstanceBudgetExceededCallback)(SubstanceHandle* handle);
struct SubstanceImageRecord;
typedef void (*SubstanceImageInputRequestCallback)(SubstanceHandle* handle, uint32_t inputIndex, const SubstanceImageRecord* request);
typedef void (*SubstanceImageInputReleaseCallback)(SubstanceHandle* handle, uint32_t inputIndex);
typedef void (*SubstanceUIDCollisionCallback)(uint32_t kind, uint32_t oldUID, uint32_t newUID);

// The pixels of an image input. The engine hands the kit a pointer to its record with the
// set-input call; during a computation the kit asks for the image (the request names the width,
// height and format it wants) and then reads the record: pixels rows top to bottom, tightly
// packed, in the record's format.
struct SubstanceImageRecord
{
    const void* pixels;
    uint16_t width;
    uint16_t height;
    uint8_t pixelFormat;
    uint8_t reserved[3];
};
static_assert(sizeof(SubstanceImageRecord) == 16, "image record layout");

// One generated output: every mip level of the result, top level first, in the output's pixel
// format. The block comes from the allocate callback and belongs to the caller once fetched.
struct SubstanceTextureResult
{
    void* pixels;
    uint16_t width;
    uint16_t height;
    uint8_t pixelFormat;
    uint8_t channelsOrder; // 0: the order the linker's channel entries gave
    uint8_t mipCount;      // the levels held
    uint8_t reserved;
};
static_assert(sizeof(SubstanceTextureResult) == 16, "texture result layout");

struct SubstanceInputDesc
{
    uint32_t identifier; // first: the engine reads it as a uint32
    uint32_t type;
    float defaultValue[4];
    const char* name; // valid while the handle lives
};

struct SubstanceOutputDesc
{
    uint32_t uid;
    uint32_t pixelFormat;
    uint32_t mipCount; // 0: the full chain
};

// A channel of a formatted output: channel `channel` (0-3) of output `sourceUID`, mapped from
// 0..1 onto low..high when the call's levels flag is set.
struct SubstanceLinkerChannel
{
    uint32_t sourceUID;
    uint32_t channel;
    float low;
    float high;
};

// The hardware-resource record: per-core bytes at offset 4 (9 used, 1 not used), the memory
// budget in bytes at offset 72 (0: no limit).
constexpr size_t kSubstanceHardwareRecordSize = 112;
constexpr size_t kSubstanceHardwareCoresOffset = 4;
constexpr size_t kSubstanceHardwareBudgetOffset = 72;

// Set-input and select-output flags.
constexpr uint32_t kSubstanceFlagHint = 2048;        // declares only; nothing changes
constexpr uint32_t kSubstanceFlagReplaceOutputs = 2; // the list replaces the selection

// Linker selection modes.
constexpr uint32_t kSubstanceLinkerSelectClear = 2;
constexpr uint32_t Substance_Linker_Select_Select = 1;

// API versions the contexts take.
constexpr uint32_t kSubstanceLinkerVersion = 0x10001;
constexpr uint32_t kSubstanceEngineVersion = 0x10004;

// ---- Linker

SubstanceResult substanceLinkerContextInit(SubstanceLinkerContext** context, uint32_t apiVersion, uint32_t parameter);
SubstanceResult substanceLinkerContextSetCallback(SubstanceLinkerContext* context, uint32_t kind, void* function);
SubstanceResult substanceLinkerContextRelease(SubstanceLinkerContext* context);
SubstanceResult substanceLinkerHandleInit(SubstanceLinkerHandle** handle, SubstanceLinkerContext* context);
SubstanceResult substanceLinkerHandleRelease(SubstanceLinkerHandle* handle);
// Checks the package and adds its graphs; output UIDs and input identifiers that another pushed
// graph already uses are renamed and reported through the UID-collision callback.
SubstanceResult substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const void* bytes, size_t size);
// A new output of the given pixel format and mip count (0: full chain) whose four channels (in
// the byte order of the result) come from pushed outputs; its UID is written to newUID. The
// output belongs to the source named by channels[1] for the selection. channelMode must be 2.
SubstanceResult substanceLinkerHandleSetOutputFormat(SubstanceLinkerHandle* handle, uint32_t* newUID, uint32_t pixelFormat, uint32_t mipCount,
                                                     uint32_t channelMode, const SubstanceLinkerChannel channels[4], bool levels);
// Links the input as a constant of these values (it is no input of the linked graph any more).
SubstanceResult substanceLinkerHandleSetConstantInput(SubstanceLinkerHandle* handle, uint32_t inputIdentifier, const int32_t values[4]);
// Mode kSubstanceLinkerSelectClear (uid ignored) or Substance_Linker_Select_Select: the pushed
// output and every formatted output made from it are linked (an internal output is refused).
SubstanceResult substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, uint32_t mode, uint32_t uid);
// The linked bytes, valid until the handle is released or links again.
SubstanceResult substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const void** bytes, size_t* size);

// ---- Engine

SubstanceResult substanceContextInit(SubstanceContext** context, void* userData, uint32_t apiVersion, uint32_t flags);
SubstanceResult substanceContextSetCallback(SubstanceContext* context, uint32_t kind, void* function);
SubstanceResult substanceContextRelease(SubstanceContext* context);
// Checks the linked bytes and keeps a copy.
SubstanceResult substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const void* linkedBytes, size_t size);
SubstanceResult substanceHandleRelease(SubstanceHandle* handle);
void* substanceHandleGetUserData(const SubstanceHandle* handle); // the context's user data
// Nonzero past the last input.
SubstanceResult substanceHandleGetInputDesc(SubstanceHandle* handle, uint32_t index, SubstanceInputDesc* desc);
SubstanceResult substanceHandleGetOutputDesc(SubstanceHandle* handle, uint32_t index, SubstanceOutputDesc* desc);
// flags 0: value holds the type's components (floats, int32s, or a SubstanceImageRecord* for an
// image input); kSubstanceFlagHint: a hint, value ignored.
SubstanceResult substanceHandleSetInput(SubstanceHandle* handle, uint32_t flags, uint32_t index, uint32_t type, const void* value);
SubstanceResult substanceHandleSelectOutputs(SubstanceHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count);
// Computes the selected outputs (the selection is empty afterwards); callbacks run inside.
SubstanceResult substanceHandleStartComputation(SubstanceHandle* handle, uint32_t flags);
// Ends a pass: the selection is emptied and results not fetched are freed.
SubstanceResult substanceHandleFlush(SubstanceHandle* handle);
SubstanceResult substanceHandleSetHardwareResources(SubstanceHandle* handle, const void* record);
// mode must be 2: moves the computed result of the output out of the kit.
SubstanceResult substanceHandleGetOutputTexture(SubstanceHandle* handle, uint32_t uid, uint32_t mode, SubstanceTextureResult* result);

// ---- Helpers the engine and tools share

// Bytes of every level of a result: levels 0 .. mipCount - 1 of a width x height image.
uint64_t SubstanceResultSize(uint32_t pixelFormat, uint32_t width, uint32_t height, uint32_t mipCount);
