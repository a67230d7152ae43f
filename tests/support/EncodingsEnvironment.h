// Installs every encoding of the framework (UTF-16 with its tables, ASCII,
// UTF-8, the single-byte tables and the platform encodings) for
// the whole test program, and removes them at its end. Register it once per
// test program:
//     ::testing::Environment* const sEnvironment =
//         ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);
// A test that fakes the platform encodings passes a function making its own
// factory.
#pragma once

#include "GASCIIEncoding.h"
#include "GMacExpertEncoding.h"
#include "GMacRomanEncoding.h"
#include "GPDFDocEncoding.h"
#include "GPlatformEncodingFactory.h"
#include "GStandardEncoding.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "GWinAnsiEncoding.h"
#include "PMacPlatformEncodingFactory.h"

#include <gtest/gtest.h>

namespace testsupport {

class EncodingsEnvironment : public ::testing::Environment {
public:
    using FactoryMaker = GPlatformEncodingFactory* (*)();

    // `makeFactory` gives the platform encodings; by default the macOS ones.
    explicit EncodingsEnvironment(FactoryMaker makeFactory = nullptr)
        : fMakeFactory(makeFactory)
    {
    }

    void SetUp() override
    {
        GUnicodeEncoding::Initialize();
        GUnicodeEncoding::SetInstance(new GUnicodeEncoding);
        GASCIIEncoding::SetInstance(new GASCIIEncoding);
        GUTF8Encoding::SetInstance(new GUTF8Encoding);
        GMacRomanEncoding::SetInstance(new GMacRomanEncoding);
        GWinAnsiEncoding::SetInstance(new GWinAnsiEncoding);
        GPDFDocEncoding::SetInstance(new GPDFDocEncoding);
        GMacExpertEncoding::SetInstance(new GMacExpertEncoding);
        GStandardEncoding::SetInstance(new GStandardEncoding);
        GPlatformEncodingFactory::SetInstance(
            fMakeFactory ? fMakeFactory() : new PMacPlatformEncodingFactory);
    }
    void TearDown() override
    {
        GPlatformEncodingFactory::SetInstance(nullptr);
        GStandardEncoding::SetInstance(nullptr);
        GMacExpertEncoding::SetInstance(nullptr);
        GPDFDocEncoding::SetInstance(nullptr);
        GWinAnsiEncoding::SetInstance(nullptr);
        GMacRomanEncoding::SetInstance(nullptr);
        GUTF8Encoding::SetInstance(nullptr);
        GASCIIEncoding::SetInstance(nullptr);
        GUnicodeEncoding::SetInstance(nullptr);
        GUnicodeEncoding::Finalize();
    }

private:
    FactoryMaker fMakeFactory;
};

// Only the encodings the start-up layer makes before anything else runs
// (UTF-16, ASCII, UTF-8), without platform encodings: for tests of the
// platform layer, which installs those itself.
class BasicEncodingsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        GUnicodeEncoding::Initialize();
        GUnicodeEncoding::SetInstance(new GUnicodeEncoding);
        GASCIIEncoding::SetInstance(new GASCIIEncoding);
        GUTF8Encoding::SetInstance(new GUTF8Encoding);
    }
    void TearDown() override
    {
        GUnicodeEncoding::Finalize();
        GUTF8Encoding::SetInstance(nullptr);
        GASCIIEncoding::SetInstance(nullptr);
        GUnicodeEncoding::SetInstance(nullptr);
    }
};

}  // namespace testsupport
