/*
 * Each function ignores its inputs and answers at once. An out-parameter that is given is set to
 * null first, so a caller that checks it rather than the status still sees that nothing was made;
 * a null out-parameter is skipped.
 */
#include <Security/Authorization.h>

OSStatus AuthorizationCreate(const AuthorizationRights*, const AuthorizationEnvironment*, AuthorizationFlags,
    AuthorizationRef* authorization)
{
    if (authorization)
        *authorization = nullptr;
    return errSecUnimplemented;
}

OSStatus AuthorizationCopyRights(AuthorizationRef, const AuthorizationRights*,
    const AuthorizationEnvironment*, AuthorizationFlags, AuthorizationRights** authorizedRights)
{
    if (authorizedRights)
        *authorizedRights = nullptr;
    return errSecUnimplemented;
}

OSStatus AuthorizationExecuteWithPrivileges(
    AuthorizationRef, const char*, AuthorizationFlags, char* const*, FILE** communicationsPipe)
{
    if (communicationsPipe)
        *communicationsPipe = nullptr;
    return errSecUnimplemented;
}

OSStatus AuthorizationFree(AuthorizationRef, AuthorizationFlags)
{
    return errAuthorizationInvalidRef;
}
