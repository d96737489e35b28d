// What the engine and the shell learn about the device: identifiers, names and versions, the
// hardware model and processor count, the preferred language, the device generation code and
// the screen density. Text results are NUL-terminated UTF-8 owned by this module. On Linux the
// model is uname's machine name (a "simulator" identifier for the generation table) unless an
// option names one.
#pragma once

const char* DeviceAdvertisingIdentifier();
bool DeviceIsAdvertisingTrackingEnabled();
const char* DeviceVendorIdentifier();
const char* DeviceUniqueIdentifier();
const char* DeviceName();
const char* DeviceSystemName();
const char* DeviceSystemVersion();
const char* DeviceModel();
int DeviceProcessorCount();
const char* DevicePreferredLanguage();
int DeviceGeneration();
bool DeviceIsProTablet();
float DeviceScreenDpi();

// The tables behind DeviceGeneration and DeviceScreenDpi.
int DeviceGenerationForModel(const char* model);
float ScreenDpiForGeneration(int generation);

// Takes the place of the machine's model identifier (the "-device-model" option); call before
// the first query.
void SetDeviceModelOverride(const char* model);
// Forgets the kept model, generation and density, so the next query asks again.
void ResetDeviceModelForTests();
