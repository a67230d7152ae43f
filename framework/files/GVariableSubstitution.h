// GVariableSubstitution: turns parts of stored settings into variables and
// back (for example a user's folder in a stored path).
#pragma once

class GString;

class GVariableSubstitution {
public:
    enum StringType : int {
        cPathString = 1,
    };

    // A value into its stored form.
    virtual void SubstituteToVariables(GString& text) = 0;
    // A stored value back into its value.
    virtual void SubstituteFromVariables(GString& text) = 0;
    virtual bool WillSubstitute(StringType type) = 0;
    virtual ~GVariableSubstitution() = default;
};
