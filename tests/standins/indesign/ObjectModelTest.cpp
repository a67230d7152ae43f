// The SDK's object model: reference counts shared by all interfaces of an
// object, the holders of references, the factory registry through which a
// host makes a plug-in's implementations, and the host objects the SDK hands
// out (one object per host object, every query released, transient objects
// reported to the host when they end).
#include "CActionComponent.h"
#include "CPMUnknown.h"
#include "CmdUtils.h"
#include "CreateObject.h"
#include "HostMemory.h"
#include "HostServices.h"
#include "ICommand.h"
#include "IDClassIDs.h"
#include "IDocument.h"
#include "ILayoutUtils.h"
#include "IPDFExportPrefs.h"
#include "IPageList.h"
#include "ISession.h"
#include "IStartupShutdownService.h"
#include "ImplementationBoss.h"
#include "InterfaceFactory.h"
#include "InterfacePtr.h"
#include "PlugIn.h"
#include "RecordingHost.h"
#include "UtilsBoss.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Implementation IDs used only by this test. Two factories share kDuplicateImpl, and kScopedImpl
// is registered only inside one block of one test.
enum : ImplementationID {
    kTestServiceImpl = 0x7F0001,
    kTestComponentImpl = 0x7F0002,
    kRefusingImpl = 0x7F0003,
    kDuplicateImpl = 0x7F0004,
    kScopedImpl = 0x7F0005,
};

// Records construction, destruction and calls in the order they happen. SetUp clears it, and tests
// compare the exact sequence.
std::vector<std::string> sLifeEvents;

class TestService : public CPMUnknown<IStartupShutdownService> {
public:
    explicit TestService(IPMUnknown* boss)
        : CPMUnknown<IStartupShutdownService>(boss)
    {
        sLifeEvents.push_back("service made");
    }
    ~TestService()
    {
        // Queries while the object ends must not end it a second time.
        InterfacePtr<IActionComponent> component(this, IID_IACTIONCOMPONENT);
        sLifeEvents.push_back("service ended");
    }
    void Startup() override { sLifeEvents.push_back("startup"); }
    void Shutdown() override { sLifeEvents.push_back("shutdown"); }
};

class TestComponent : public CActionComponent {
public:
    explicit TestComponent(IPMUnknown* boss)
        : CActionComponent(boss)
    {
        sLifeEvents.push_back("component made");
    }
    ~TestComponent() override { sLifeEvents.push_back("component ended"); }
    // The action ID is recorded in decimal.
    void DoAction(IActiveContext*, ActionID action, SysPoint, IPMUnknown*) override
    {
        sLifeEvents.push_back("action " + std::to_string(action));
    }
};

// The constructor always throws, so Create must free the memory it took and let the exception
// through.
class RefusingService : public CPMUnknown<IStartupShutdownService> {
public:
    explicit RefusingService(IPMUnknown* boss)
        : CPMUnknown<IStartupShutdownService>(boss)
    {
        throw std::runtime_error("refused");
    }
    void Startup() override {}
    void Shutdown() override {}
};

// Factory functions as a plug-in writes them: host memory, construction in
// place, memory freed again when the constructor throws.
template <class T, class I>
IPMUnknown* Create(IPMUnknown* boss)
{
    // Memory comes from the host allocator, whose live blocks GetLiveBlockCount counts, so leaks
    // show up in the tests.
    void* memory = HostMemory::Allocate(sizeof(T));
    try {
        return static_cast<I*>(new (memory) T(boss));
    } catch (...) {
        // The memory is freed before the exception is rethrown, so a failed construction leaves
        // the live block count as it was.
        HostMemory::Free(memory);
        throw;
    }
}

template <class T, class I>
void Destroy(IPMUnknown* instance)
{
    T* object = static_cast<T*>(static_cast<I*>(instance));
    // The object was built with placement new, so it is destroyed explicitly and its memory goes
    // back through HostMemory instead of delete.
    object->~T();
    HostMemory::Free(object);
}

template <class T>
size_t SizeOf()
{
    return sizeof(T);
}

// Factories defined at namespace scope are registered during static initialization, before any
// test runs.
InterfaceFactory sServiceFactory(kTestServiceImpl, Create<TestService, IStartupShutdownService>,
    Destroy<TestService, IStartupShutdownService>, SizeOf<TestService>, nullptr, nullptr, nullptr);
InterfaceFactory sComponentFactory(kTestComponentImpl, Create<TestComponent, IActionComponent>,
    Destroy<TestComponent, IActionComponent>, SizeOf<TestComponent>, nullptr, nullptr, nullptr);
InterfaceFactory sRefusingFactory(kRefusingImpl, Create<RefusingService, IStartupShutdownService>,
    Destroy<RefusingService, IStartupShutdownService>, SizeOf<RefusingService>, nullptr, nullptr, nullptr);
InterfaceFactory sFirstDuplicate(kDuplicateImpl, Create<TestService, IStartupShutdownService>,
    Destroy<TestService, IStartupShutdownService>, SizeOf<TestService>, nullptr, nullptr, nullptr);
// This second factory has the same ID as sFirstDuplicate, which is defined first; the registry
// keeps the first and refuses this one.
InterfaceFactory sSecondDuplicate(kDuplicateImpl, Create<TestComponent, IActionComponent>,
    Destroy<TestComponent, IActionComponent>, SizeOf<TestComponent>, nullptr, nullptr, nullptr);

PlugIn sPlugIn;

} // namespace

// C linkage gives this function an unmangled name.
extern "C" IPlugIn* GetPlugIn()
{
    return &sPlugIn;
}

class ObjectModelTest : public ::testing::Test {
protected:
    void SetUp() override { sLifeEvents.clear(); }
    // Unloading after each test removes whatever host the test installed, so no test inherits one.
    void TearDown() override { GetPlugIn()->Unload(); }

    // A host object made of the test service and component, as a host makes
    // the objects of a plug-in.
    static ImplementationBoss* MakeBoss()
    {
        ImplementationBoss* boss = ImplementationBoss::Create(0x7F1000);
        EXPECT_TRUE(boss->AddImplementation(IID_ISTARTUPSHUTDOWN, *GetPlugIn(), kTestServiceImpl));
        EXPECT_TRUE(boss->AddImplementation(IID_IACTIONCOMPONENT, *GetPlugIn(), kTestComponentImpl));
        return boss;
    }
};

// Create gives the boss one reference, and each successful query adds one: service makes 2,
// component 3, and the copy 4. The move takes the copy's reference without adding one and leaves
// the copy empty. A failed query adds none. When the scope ends the count is back to 1, and the
// final Release ends the implementations in reverse order of creation: the component first, then
// the service.
TEST_F(ObjectModelTest, InterfacesOfOneObjectShareItsCountAndTheLastReleaseEndsThemLastMadeFirst)
{
    const int32 blocksBefore = HostMemory::GetLiveBlockCount();
    ImplementationBoss* boss = MakeBoss();
    // Making the boss with its two implementations adds two live host blocks.
    EXPECT_EQ(HostMemory::GetLiveBlockCount(), blocksBefore + 2);
    {
        InterfacePtr<IStartupShutdownService> service(boss, IID_ISTARTUPSHUTDOWN);
        ASSERT_TRUE(service);
        InterfacePtr<IActionComponent> component(service, IID_IACTIONCOMPONENT);
        ASSERT_TRUE(component);
        EXPECT_EQ(boss->GetReferenceCount(), 3);

        InterfacePtr<IActionComponent> copy(component);
        EXPECT_EQ(boss->GetReferenceCount(), 4);
        InterfacePtr<IActionComponent> moved(std::move(copy));
        EXPECT_EQ(boss->GetReferenceCount(), 4);
        EXPECT_FALSE(copy);

        InterfacePtr<IPageList> missing(component, IID_IPAGELIST);
        EXPECT_FALSE(missing);
        EXPECT_EQ(boss->GetReferenceCount(), 4);

        service->Startup();
        component->DoAction(nullptr, 0x198C04, SysPoint(), nullptr);
        // forget hands the reference over without releasing it, so the count stays 4 until the
        // explicit Release below.
        IStartupShutdownService* handedOver = service.forget();
        EXPECT_EQ(boss->GetReferenceCount(), 4);
        handedOver->Release();
    }
    EXPECT_EQ(boss->GetReferenceCount(), 1);
    boss->Release();

    // 0x198C04 written in decimal is 1674244.
    EXPECT_EQ(sLifeEvents, (std::vector<std::string> {"service made", "component made", "startup",
                               "action 1674244", "component ended", "service ended"}));
    EXPECT_EQ(HostMemory::GetLiveBlockCount(), blocksBefore);
}

TEST_F(ObjectModelTest, RegistryFindsEachImplementationByIdAndKeepsTheFirstOfTwoWithOneId)
{
    EXPECT_EQ(InterfaceFactory::Find(kTestServiceImpl), &sServiceFactory);
    EXPECT_EQ(InterfaceFactory::Find(kTestComponentImpl), &sComponentFactory);
    EXPECT_EQ(sServiceFactory.GetInstanceSize(), sizeof(TestService));
    EXPECT_EQ(InterfaceFactory::Find(0x7FFFFF), nullptr);

    EXPECT_TRUE(sFirstDuplicate.IsRegistered());
    EXPECT_FALSE(sSecondDuplicate.IsRegistered());
    EXPECT_EQ(InterfaceFactory::Find(kDuplicateImpl), &sFirstDuplicate);

    // A factory made at run time is appended after the registered ones, at index count.
    const int32 count = GetPlugIn()->GetFactoryCount();
    {
        InterfaceFactory scoped(kScopedImpl, Create<TestService, IStartupShutdownService>,
            Destroy<TestService, IStartupShutdownService>, SizeOf<TestService>, nullptr, nullptr, nullptr);
        EXPECT_EQ(GetPlugIn()->GetFactoryCount(), count + 1);
        EXPECT_EQ(GetPlugIn()->GetNthFactory(count), &scoped);
    }
    // A factory that ends (its plug-in is unloaded) is no longer found.
    EXPECT_EQ(GetPlugIn()->GetFactoryCount(), count);
    EXPECT_EQ(InterfaceFactory::Find(kScopedImpl), nullptr);
    EXPECT_EQ(GetPlugIn()->GetNthFactory(count), nullptr);
}

TEST_F(ObjectModelTest, ConstructorFailurePassesToTheHostAndLeavesNothingBehind)
{
    const int32 blocksBefore = HostMemory::GetLiveBlockCount();
    ImplementationBoss* boss = ImplementationBoss::Create(0x7F1001);
    // The constructor's exception passes out of AddImplementation. An unknown ID returns false
    // instead.
    EXPECT_THROW(boss->AddImplementation(IID_ISTARTUPSHUTDOWN, *GetPlugIn(), kRefusingImpl), std::runtime_error);
    EXPECT_FALSE(boss->AddImplementation(IID_ISTARTUPSHUTDOWN, *GetPlugIn(), 0x7FFFFF));
    EXPECT_EQ(HostMemory::GetLiveBlockCount(), blocksBefore);

    // No implementation was installed, so the query fails and the count stays at the 1 from
    // Create.
    InterfacePtr<IStartupShutdownService> service(boss, IID_ISTARTUPSHUTDOWN);
    EXPECT_FALSE(service);
    EXPECT_EQ(boss->GetReferenceCount(), 1);
    boss->Release();
}

TEST_F(ObjectModelTest, PlugInLoadInstallsTheHostForItsSdkCalls)
{
    RecordingHost host;
    EXPECT_FALSE(HasHostServices());
    EXPECT_EQ(GetExecutionContextSession(), nullptr);

    // Loading with a host installs host services and a session; Unload clears both again.
    ASSERT_TRUE(GetPlugIn()->Load(&host));
    EXPECT_TRUE(HasHostServices());
    EXPECT_NE(GetExecutionContextSession(), nullptr);
    // Even with a host present, an unknown implementation ID yields no instance.
    EXPECT_EQ(GetPlugIn()->CreateInstance(0x7FFFFF, nullptr), nullptr);

    GetPlugIn()->Unload();
    EXPECT_FALSE(HasHostServices());
    EXPECT_EQ(GetExecutionContextSession(), nullptr);
}

TEST_F(ObjectModelTest, WithoutHostTheSdkFindsNothingAndFailsEveryRequest)
{
    // Without a host, every lookup returns null and ProcessCommand reports failure.
    SetHostServices(nullptr);
    EXPECT_EQ(GetExecutionContextSession(), nullptr);
    EXPECT_EQ(UtilsBoss::QueryUtils(IID_ILAYOUTUTILS), nullptr);
    EXPECT_EQ(CmdUtils::CreateCommand(kPDFExportCmdBoss), nullptr);
    EXPECT_EQ(CreateObject(kDocumentPackageBoss, IID_IDOCUMENTPACKAGE), nullptr);
    EXPECT_NE(CmdUtils::ProcessCommand(nullptr), kSuccess);
    EXPECT_EQ(CountHostObjectReferences(), 0);
}

// ---- Host objects ----

class HostObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host holds one two-page document, set as the front document, before the SDK is
        // pointed at it.
        RecordingHost::DocumentState report;
        report.fName = PMString("Report.indd");
        report.fPages = {11, 12};
        fDocument = fHost.AddDocument(report);
        fHost.fFrontDocument = fDocument;
        SetHostServices(&fHost);
    }
    // The host is cleared because fHost is a member and ends with the fixture.
    void TearDown() override { SetHostServices(nullptr); }

    IDocument* FrontDocument()
    {
        // Gives nullptr when the utilities cannot be queried, for instance when no host is
        // installed.
        InterfacePtr<ILayoutUtils> layout(UtilsBoss::Query<ILayoutUtils>());
        return layout ? layout->GetFrontDocument() : nullptr;
    }

    RecordingHost fHost;
    HostID fDocument = kNoHostID;
};

TEST_F(HostObjectTest, OneHostObjectIsOneObjectWhoseInterfacesShareItsCount)
{
    // Asking twice gives the same pointer, because each host object has one SDK object. The
    // returned document holds no host-object reference, as the count of 0 shows.
    IDocument* first = FrontDocument();
    IDocument* second = FrontDocument();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(GetHostObject(first), HostObject(HostObjectKind::kDocument, fDocument));
    EXPECT_EQ(CountHostObjectReferences(), 0);
    {
        // Each InterfacePtr obtained by a query counts as one host-object reference: pages and
        // back make 2, and both are released at the end of the scope.
        InterfacePtr<IPageList> pages(first, IID_IPAGELIST);
        ASSERT_TRUE(pages);
        InterfacePtr<IDocument> back(pages, IID_IDOCUMENT);
        EXPECT_EQ(back.get(), first);
        EXPECT_EQ(pages->GetPageCount(), 2);
        EXPECT_EQ(CountHostObjectReferences(), 2);
    }
    EXPECT_EQ(CountHostObjectReferences(), 0);

    // An interface the host takes away is not handed out, and costs no
    // reference.
    fHost.RemoveInterface(HostObject(HostObjectKind::kDocument, fDocument), IID_IPAGELIST);
    InterfacePtr<IPageList> none(first, IID_IPAGELIST);
    EXPECT_FALSE(none);
    EXPECT_EQ(CountHostObjectReferences(), 0);

    // Reaching the document through its database gives the same object.
    InterfacePtr<IDocument> fromRef(GetUIDRef(first), IID_IDOCUMENT);
    EXPECT_EQ(fromRef.get(), first);
}

TEST_F(HostObjectTest, CommandEndsWithItsLastReferenceAndTheHostIsTold)
{
    // The command starts with one reference, held by this InterfacePtr.
    InterfacePtr<ICommand> command(CmdUtils::CreateCommand(kPDFExportCmdBoss));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->GetClass(), static_cast<ClassID>(kPDFExportCmdBoss));
    const HostID id = GetHostObject(command).fID;
    {
        InterfacePtr<IPDFExportPrefs> prefs(command, IID_IPDFEXPORTPREFS);
        ASSERT_TRUE(prefs);
        // Dropping the command's own pointer does not end it, because prefs still holds a
        // reference through another interface of the same object.
        command.reset();
        EXPECT_FALSE(fHost.GetCommand(id).fReleased);
        EXPECT_EQ(CountHostObjectReferences(), 1);
    }
    // Only the last release, made when prefs leaves scope, ends the command, and the host receives
    // exactly one ReleaseObject call for it.
    EXPECT_TRUE(fHost.GetCommand(id).fReleased);
    EXPECT_EQ(fHost.GetCalls("ReleaseObject"),
        (std::vector<std::string> {"ReleaseObject(command " + std::to_string(id) + ")"}));
    EXPECT_EQ(CountHostObjectReferences(), 0);
}

TEST_F(HostObjectTest, ChangingTheHostEndsTheObjectsOfTheOldOne)
{
    ASSERT_NE(FrontDocument(), nullptr);
    RecordingHost other;
    // After the switch, FrontDocument asks the new host, which has no document, and the old host's
    // document is no longer returned.
    SetHostServices(&other);
    EXPECT_EQ(FrontDocument(), nullptr);
    EXPECT_TRUE(other.GetCalls("GetFrontDocument").size() == 1);
}
