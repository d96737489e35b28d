/*
 * Hands the buffer back to its device on destruction; after ForgetBuffer there is nothing to
 * delete.
 */
#include "Runtime/GfxDevice/SharedGfxBuffer.h"

#include "Runtime/GfxDevice/GfxDevice.h"

SharedGfxBuffer::~SharedGfxBuffer()
{
    if (m_Buffer != nullptr)
        m_Device.DeleteBuffer(m_Buffer);
}
