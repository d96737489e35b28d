// One generation pass on the generation thread: the cache first, then the changed inputs pushed
// to the kit handle, the outputs to regenerate selected, the computation, the cache written.
// Image inputs are read from their textures on the main thread at the kit's request.
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Images/ImageEncoder.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceCache.h"
#include "Runtime/Textures/Texture2D.h"

#include <cmath>
#include <cstring>

// Answers false when there is no kit handle or nothing to compute, and true otherwise. A broken
// job answers true at once, without touching the cache or the kit. Results gather in
// m_CurrentResults, whether they come from the cache or from the computation.
bool SubstanceSystem::GenerateJob(ProceduralMaterialData& job)
{
    if (job.HasFlag(FlagBroken))
        return true;
    std::set<uint32_t> cacheRead;
    // A partly filled cache does not end the pass: what was read stays in m_CurrentResults, and
    // cacheRead keeps those outputs out of the selection below.
    if (ReadCachedOutputs(job, cacheRead, m_CurrentResults))
    {
        // With every output read, no computation is needed and the inputs stop being dirty.
        // InputChanged is left alone, since no value reached the kit handle here and ApplyInputs
        // still pushes by that mark.
        for (SubstanceInput& input : job.m_Inputs)
            input.flags &= ~uint32_t(InputDirty);
        job.m_Flags &= ~uint32_t(FlagRegenerateAll);
        return true;
    }
    SubstanceHandle* handle = job.GetKitHandle();
    if (handle == nullptr)
        return false;
    ActivateBudget(job.GetLinkedSubstance());
    // Kept in a local because the flag is cleared on the next line but still decides, further
    // down, which outputs are selected and whether the computation starts.
    const bool regenerateAll = job.HasFlag(FlagRegenerateAll);
    job.m_Flags &= ~uint32_t(FlagRegenerateAll);
    bool changed = false;
    std::set<uint32_t> regenerate;
    // The order of these steps matters. Pass 0 pushes values and gathers the outputs they alter,
    // and those outputs are then selected; pass 1 does the same again as hints. The input marks
    // are cleared only in pass 1, because both passes read them.
    ApplyInputs(job, changed, 0, regenerate);
    if (regenerateAll || job.HasFlag(FlagReadable))
        for (const SubstanceTextureOutput& output : job.outputs)
            regenerate.insert(output.GraphUID());
    SelectOutputs(job, changed, 0, regenerate, cacheRead);
    ApplyInputs(job, changed, 1, regenerate);
    SelectOutputs(job, changed, 1, regenerate, cacheRead);
    // For a readable material or a full regeneration the computation starts even if SelectOutputs
    // has taken changed back. Otherwise changed decides: an input that alters no output with a
    // texture leads to no computation.
    if (job.HasFlag(FlagReadable) || regenerateAll || changed)
    {
        const SubstanceResult r = substanceHandleStartComputation(handle, 0);
        if (r != kSubstanceOK)
            PostError(job.materialID, uint32_t(r), "Failed to start substance computation");
        substanceHandleFlush(handle);
        WriteCachedOutputs(job, cacheRead, m_CurrentResults);
        return true;
    }
    substanceHandleFlush(handle);
    return false;
}

// Pass 0 pushes the values and adds the altered outputs to regenerate. Pass 1 sends hints, with no
// value, and clears the marks. This method only ever raises changed; taking it back is left to
// SelectOutputs.
void SubstanceSystem::ApplyInputs(ProceduralMaterialData& job, bool& changed, int pass, std::set<uint32_t>& regenerate)
{
    SubstanceHandle* handle = job.GetKitHandle();
    size_t imageInputs = 0;
    for (SubstanceInput& input : job.m_Inputs)
    {
        const bool isImage = input.internalType == kSubstanceInputImage;
        // Slots count image inputs only: for float, image, float, image the slots are 0 and 1. The
        // count moves on before the continue below, so a skipped input cannot shift later ones,
        // and ApplyTextureInput must count in the same way.
        const size_t slot = imageInputs;
        if (isImage)
            ++imageInputs;
        // The value of a linked constant is not pushed here. A clean one is skipped in both
        // passes; a dirty one still raises changed and has its marks handled in pass 1.
        const bool linkedConstant = job.HasFlag(FlagConstantsLinked) && IsLinkableConstantName(input.name);
        if ((input.flags & InputDirty) != 0)
            changed = true;
        if (linkedConstant && (input.flags & InputDirty) == 0)
            continue;
        if (pass == 0)
        {
            // Image inputs are pushed in every pass 0, changed or not, and their outputs join
            // regenerate. This does not raise changed, so an untouched image does not start a
            // computation by itself.
            if (((input.flags & (InputDirty | InputChanged)) != 0 || isImage) && !linkedConstant)
            {
                SubstanceResult r = kSubstanceOK;
                if (IsSubstanceIntegerType(input.internalType))
                {
                    // Scalars are held as floats while the kit reads integer types as 32-bit
                    // integers, so all four are converted, however many the type uses. Passing the
                    // floats directly would have their bits read as integers.
                    const int32_t values[4] = { TruncateSubstanceScalar(input.value.scalar[0]), TruncateSubstanceScalar(input.value.scalar[1]), TruncateSubstanceScalar(input.value.scalar[2]),
                                                TruncateSubstanceScalar(input.value.scalar[3]) };
                    r = substanceHandleSetInput(handle, 0, input.internalIndex, uint32_t(input.internalType), values);
                }
                else if (input.internalType >= 0 && input.internalType <= 3)
                    r = substanceHandleSetInput(handle, 0, input.internalIndex, uint32_t(input.internalType), input.value.scalar);
                else if (isImage)
                {
                    // The kit gets the address of the slot's record, the same record that
                    // ApplyTextureInput fills when the pixels are asked for.
                    SubstanceTextureInput* textureInput = job.TextureInputSlot(slot);
                    if (textureInput == nullptr)
                        PostError(job.materialID, 0, "Failed to apply substance input image");
                    else
                        r = substanceHandleSetInput(handle, 0, input.internalIndex, kSubstanceInputImage, &textureInput->kitImage);
                }
                else
                    PostError(job.materialID, 0, "Unsupported substance input type");
                if (r != kSubstanceOK)
                    PostError(job.materialID, 0, "Failed to apply substance input");
                for (uint32_t uid : input.alteredTexturesUID)
                    regenerate.insert(uid);
            }
        }
        else
        {
            // InputHinted is not cleared, so such an input is hinted again in each pass, whereas
            // InputChanged lasts for one. InputNoHint holds back only the call to the kit; changed
            // is raised and the mark cleared all the same.
            if ((input.flags & (InputChanged | InputHinted)) != 0)
            {
                if ((input.flags & InputNoHint) == 0)
                {
                    const SubstanceResult r = substanceHandleSetInput(handle, kSubstanceFlagHint, input.internalIndex, uint32_t(input.internalType), nullptr);
                    if (r != kSubstanceOK)
                        PostError(job.materialID, uint32_t(r), "Failed to apply substance input as hint");
                }
                changed = true;
                input.flags &= ~uint32_t(InputChanged);
            }
            if ((input.flags & InputDirty) != 0)
            {
                changed = true;
                input.flags &= ~uint32_t(InputDirty);
            }
        }
    }
}

// Two kinds of ID meet here: regenerate and cacheRead hold graph UIDs, while the kit and
// m_CurrentOutputs work with linked UIDs.
void SubstanceSystem::SelectOutputs(ProceduralMaterialData& job, bool& changed, int pass, std::set<uint32_t>& regenerate, const std::set<uint32_t>& cacheRead)
{
    // An output that has a texture but no content yet is added even if no input changed. Doing
    // this in pass 0 is enough, as regenerate is carried into pass 1.
    if (pass == 0)
        for (const SubstanceTextureOutput& output : job.outputs)
            if (output.textureID != 0 && !output.contentMark)
            {
                regenerate.insert(output.GraphUID());
                changed = true;
            }
    m_CurrentOutputs.clear();
    dynamic_array<uint32_t> list(kMemSubstance);
    for (const SubstanceTextureOutput& output : job.outputs)
        if (output.textureID != 0 && regenerate.count(output.GraphUID()) != 0 && cacheRead.count(output.GraphUID()) == 0)
        {
            m_CurrentOutputs[output.LinkedUID()] = output;
            list.push_back(output.LinkedUID());
        }
    // Say an input alters only output 20 and the cache already gave it. Pass 0 ends here with
    // changed false, ApplyInputs raises it again in pass 1, and the second call ends here too.
    // Clearing regenerate and changed each time is what keeps the computation from starting.
    if (list.empty())
    {
        regenerate.clear();
        changed = false;
        return;
    }
    const uint32_t flags = pass == 0 ? kSubstanceFlagReplaceOutputs : (kSubstanceFlagHint | kSubstanceFlagReplaceOutputs);
    const SubstanceResult r = substanceHandleSelectOutputs(job.GetKitHandle(), flags, list.data(), uint32_t(list.size()));
    if (r != kSubstanceOK)
        PostError(job.materialID, uint32_t(r), "Failed to apply substance texture outputs");
}

// ---- Image inputs

void SubstanceSystem::ApplyTextureInput(ProceduralMaterialData& job, uint32_t inputIndex, const SubstanceImageRecord& request)
{
    // k counts the image inputs in front of the wanted one, which gives the same slot number as in
    // ApplyInputs. The loop breaks before counting the match itself.
    const SubstanceInput* input = nullptr;
    size_t k = 0;
    for (const SubstanceInput& candidate : job.m_Inputs)
    {
        if (candidate.internalIndex == inputIndex)
        {
            input = &candidate;
            break;
        }
        if (candidate.internalType == kSubstanceInputImage)
            ++k;
    }
    SubstanceTextureInput* slot = input != nullptr ? job.TextureInputSlot(k) : nullptr;
    if (slot == nullptr)
    {
        PostError(job.materialID, 0, "Failed to push Substance texture input : unexpected error");
        return;
    }
    // The low five bits hold the layout, and one of them marks 16-bit channels. Format 28 splits
    // into base 12, luminance, and the 16-bit mark 16.
    const uint32_t format = request.pixelFormat & 31u;
    const uint32_t base = format & ~uint32_t(kSubstancePixel16Bits);
    if (base != kSubstancePixelRGBA8 && base != kSubstancePixelRGB8 && base != kSubstancePixelLuminance8)
    {
        ErrorString(FormatString("Failed to push Substance texture input : unsupported format %d for input %s", int(format), input->name.c_str()).c_str());
        return;
    }
    const bool wide = (format & kSubstancePixel16Bits) != 0;
    const bool single = base == kSubstancePixelLuminance8;
    // Luminance is read as RGB24 too, because the grey value is worked out from the three channels
    // afterwards.
    const TextureFormat imageFormat = base == kSubstancePixelRGBA8 ? kTexFormatRGBA32 : kTexFormatRGB24;
    const int32_t width = request.width, height = request.height;
    const size_t pixels = size_t(width) * size_t(height);
    // For 2 x 2 pixels this gives 4 x 4 x 2 = 32 bytes for wide RGBA and 4 x 1 x 2 = 8 for wide
    // luminance.
    const size_t wideBytes = pixels * (single ? 1 : base == kSubstancePixelRGBA8 ? 4 : 3) * 2;
    // The buffers are reused while size and layout stay the same. The last test matters for 8-bit
    // luminance: the conversion below leaves an Alpha8 image in the slot, which cannot take the
    // next RGB read and has to be set up again.
    if (width != slot->lastWidth || height != slot->lastHeight || format != slot->lastFormat || slot->converted == nullptr ||
        slot->converted->format != imageFormat)
    {
        slot->lastWidth = width;
        slot->lastHeight = height;
        slot->lastFormat = uint8_t(format);
        if (slot->converted == nullptr)
            slot->converted = ORVEX_NEW(Image, kMemSubstance)(width, height, imageFormat);
        else
            slot->converted->SetImage(width, height, imageFormat, true);
        FreeMemory(slot->extra, kMemSubstance);
        slot->extra = nullptr;
        // The record starts with null pixels. They then point at the separate buffer for 16-bit
        // layouts, or straight into the converted image for 8-bit ones, so that image must live as
        // long as the record is used.
        slot->kitImage = SubstanceImageRecord{ nullptr, uint16_t(width), uint16_t(height), uint8_t(format), {} };
        if (wide)
        {
            slot->extra = static_cast<uint8_t*>(AllocateMemory(wideBytes, 16, kMemSubstance, 0, __FILE__, __LINE__));
            if (slot->extra == nullptr)
            {
                PostError(job.materialID, 0, "Could not allocate memory for textureInput.buffer (ApplyTextureInput)");
                return;
            }
            slot->kitImage.pixels = slot->extra;
        }
        else
            slot->kitImage.pixels = slot->converted->pixels;
    }
    Image& converted = *slot->converted;
    if (slot->textureID != 0)
    {
        // Blocks until the main thread has filled the image; the conversions below depend on its
        // pixels being complete.
        RequestTextureRead(job.materialID, slot->textureID, &converted);
        if (single && !wide)
        {
            // One luminance byte per pixel replaces the RGB image the texture was read into.
            Image* luminance = ORVEX_NEW(Image, kMemSubstance)(width, height, kTexFormatAlpha8);
            for (int32_t y = 0; y < height; ++y)
            {
                const uint8_t* from = converted.GetRowPtr(y);
                uint8_t* to = luminance->GetRowPtr(y);
                for (int32_t x = 0; x < width; ++x, from += 3)
                    to[x] = uint8_t((uint32_t(from[0]) + from[1] + from[2]) / 3);
            }
            // The reference converted dies with this image, so nothing after this line may use it.
            // The kit's record pointed into the old pixels and is moved to the new ones.
            ORVEX_DELETE(slot->converted, kMemSubstance);
            slot->converted = luminance;
            slot->kitImage.pixels = luminance->pixels;
        }
        else if (wide && slot->extra != nullptr)
        {
            // Output runs on without gaps from row to row, while source rows are looked up one by
            // one through GetRowPtr.
            uint16_t* out = reinterpret_cast<uint16_t*>(slot->extra);
            const int32_t channels = single ? 3 : base == kSubstancePixelRGBA8 ? 4 : 3;
            for (int32_t y = 0; y < height; ++y)
            {
                const uint8_t* from = converted.GetRowPtr(y);
                for (int32_t x = 0; x < width; ++x, from += channels)
                {
                    // Luminance is summed and scaled before the division, so the fraction
                    // survives: a sum of 181 gives 46336 / 3 = 15445. Single channels are
                    // multiplied by 257, which repeats the byte: 30 becomes 0x1E1E and 255 becomes
                    // 65535.
                    if (single)
                        *out++ = uint16_t((uint32_t(from[0]) + from[1] + from[2]) * 256u / 3u);
                    else
                        for (int32_t c = 0; c < channels; ++c)
                            *out++ = uint16_t(from[c] * 257u);
                }
            }
        }
    }
    else
    {
        // No texture: transparent black of the requested size.
        if (converted.pixels != nullptr)
            std::memset(converted.pixels, 0, size_t(converted.rowBytes) * size_t(converted.height));
        if (wide && slot->extra != nullptr)
            std::memset(slot->extra, 0, wideBytes);
    }
    SubstanceCommand user;
    user.kind = SubstanceCommand::kRegisterHandleUser;
    user.second.user.handle = job.GetKitHandle();
    user.second.user.materialID = job.materialID;
    PostToMain(user, true);
}

// Must not be called on the main thread: it waits for ServeTextureRead, which runs there, and
// would wait forever. The fields are filled before the release store, so the thread that takes the
// request sees them complete. There is one request record, hence one read at a time.
void SubstanceSystem::RequestTextureRead(int32_t materialID, int32_t textureID, Image* target)
{
    m_TextureRead.materialID = materialID;
    m_TextureRead.textureID = textureID;
    m_TextureRead.target = target;
    m_TextureRead.requested.store(1, std::memory_order_release);
    m_HandBack.WaitForSignal();
}

void SubstanceSystem::ServeTextureRead()
{
    // The exchange takes the request exactly once. From here on each way out has to signal, or the
    // waiting thread never wakes.
    if (m_TextureRead.requested.exchange(0, std::memory_order_acq_rel) != 1)
        return;
    Image* target = m_TextureRead.target;
    Texture2D* texture = PPtr<Texture2D>(m_TextureRead.textureID);
    if (texture != nullptr && target != nullptr)
    {
        bool extracted;
        if (texture->GetUsageMode() == 3)
        {
            // X in alpha, Y in green: rebuilt as a plain normal map, which needs the alpha the
            // requested layout may not have.
            Image normal(target->width, target->height, kTexFormatRGBA32);
            extracted = texture->ExtractImage(normal, kBlitBilinear, 0);
            if (extracted)
            {
                UnpackNormalMapAG(normal);
                target->BlitImage(normal, kBlitCopy);
            }
        }
        else
            extracted = texture->ExtractImage(*target, kBlitBilinear, 0);
        if (extracted)
        {
            // Only extracted pixels need turning over; the plain red used on failure looks the
            // same either way up.
            FlipImageVertically(*target);
            m_HandBack.Signal();
            return;
        }
        ProceduralMaterial* material = PPtr<ProceduralMaterial>(m_TextureRead.materialID);
        const char* name = material != nullptr ? material->GetName() : "";
        if (!texture->HasPixelData())
            ErrorStringObject(FormatString("ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a reimport", name).c_str(),
                              texture->GetInstanceID());
        else
            ErrorStringObject(
                FormatString("ProceduralMaterial(%s): Texture input is compressed in undecompressable format, you should switch it to RAW, then reimport the material", name)
                    .c_str(),
                texture->GetInstanceID());
    }
    // Reached when the texture could not be extracted, after its error, and also when the ID leads
    // to no texture, which is not reported. Solid red gives the computation defined pixels in both
    // cases.
    if (target != nullptr && target->pixels != nullptr)
        target->ClearImage(ColorRGBA32(255, 0, 0, 255));
    m_HandBack.Signal();
}
