/*
 * Keeps a per-thread stack of context records that GException reads to say what the thread was
 * doing. Each GExceptionLocation constructor pushes one record and its destructor pops the top
 * one, so scopes must end in reverse order of creation. Records keep references to the caller's
 * paths and strings, so those objects must outlive the scope that names them. Only the top record
 * is described, and only when an exception asks.
 */
#include "GExceptionLocation.h"

#include "GAllocator.h"
#include "GLngString.h"
#include "GPathName.h"
#include "GString.h"

// One record of a thread's location stack. Records are small and come and go
// with every scope, so they come from the allocator's pools.
class GExceptionContext : public GFastAllocatable {
public:
    GExceptionContext() = default;
    GExceptionContext(const GExceptionContext&) = delete;
    GExceptionContext& operator=(const GExceptionContext&) = delete;
    // Virtual because records are deleted through base pointers from the stack.
    virtual ~GExceptionContext() = default;

    virtual GLngString GetLngDescription() const = 0;
};

namespace {

class GExceptionContextPathName : public GExceptionContext {
public:
    explicit GExceptionContextPathName(const GPathName& path)
        : fPath(path)
    {
    }
    GLngString GetLngDescription() const override { return GLngString(fPath.GetNativePathString()); }

private:
    // A reference, not a copy: the path must live at least as long as the scope that pushed this
    // record.
    const GPathName& fPath;
};

class GExceptionContextString : public GExceptionContext {
public:
    explicit GExceptionContextString(const GString& text)
        : fText(text)
    {
    }
    GLngString GetLngDescription() const override { return GLngString(fText); }

private:
    // Held by reference like the path record: the string must outlive the scope.
    const GString& fText;
};

class GExceptionContextStringID : public GExceptionContext {
public:
    explicit GExceptionContextStringID(int id)
        : fID(id)
    {
    }
    GLngString GetLngDescription() const override { return GLngString(fID); }

private:
    int fID;
};

class GExceptionContextStringID2PathNames : public GExceptionContext {
public:
    GExceptionContextStringID2PathNames(int id, const GPathName& first, const GPathName& second)
        : fID(id)
        , fFirst(first)
        , fSecond(second)
    {
    }
    GLngString GetLngDescription() const override
    {
        // The id's string comes first; the two native paths are then added to it in order, first
        // then second.
        GLngString description(fID);
        description.AddString(fFirst.GetNativePathString());
        description.AddString(fSecond.GetNativePathString());
        return description;
    }

private:
    int fID;
    const GPathName& fFirst;
    const GPathName& fSecond;
};

} // namespace

// One table per thread; Instance() on the non-const object creates the calling thread's table when
// needed.
GThreadLocalTable<GExceptionContext*> GExceptionLocation::sContextStack;

// Takes ownership of the record. If adding it fails, the record is freed and the error passes on;
// the scope's constructor then fails, so its destructor never pops.
void GExceptionLocation::Push(GExceptionContext* context)
{
    try {
        sContextStack.Instance().AddItem(context);
    } catch (...) {
        delete context;
        throw;
    }
}

GExceptionLocation::GExceptionLocation(const GPathName& path)
{
    Push(new GExceptionContextPathName(path));
}

GExceptionLocation::GExceptionLocation(const GString& text)
{
    Push(new GExceptionContextString(text));
}

GExceptionLocation::GExceptionLocation(int id)
{
    Push(new GExceptionContextStringID(id));
}

GExceptionLocation::GExceptionLocation(int id, const GPathName& first, const GPathName& second)
{
    Push(new GExceptionContextStringID2PathNames(id, first, second));
}

GExceptionLocation::~GExceptionLocation()
{
    // The thread's table stays registered when it empties: scopes come and
    // go often, and the next one needs it again.
    try {
        // Pops the top record, which is this scope's own as long as scopes end in reverse order.
        GTable<GExceptionContext*>& stack = sContextStack.Instance();
        if (!stack.IsEmpty()) {
            delete stack.GetLastItem();
            stack.RemoveLastItem();
        }
    } catch (...) {
        // Only the lock can fail here; a destructor must not throw.
    }
}

GLngString GExceptionLocation::GetLngDescription()
{
    // The const Instance() returns null when this thread has no table, so reading never creates
    // one.
    const GThreadLocalTable<GExceptionContext*>& table = sContextStack;
    const GTable<GExceptionContext*>* stack = table.Instance();
    // With no table or an empty stack, the result is empty, which GException stores as no
    // location.
    if (stack == nullptr || stack->IsEmpty())
        return GLngString();
    return stack->GetLastItem()->GetLngDescription();
}

int GExceptionLocation::GetDepth()
{
    const GThreadLocalTable<GExceptionContext*>& table = sContextStack;
    const GTable<GExceptionContext*>* stack = table.Instance();
    // 0 when this thread never pushed a record.
    return stack == nullptr ? 0 : stack->GetCount();
}
