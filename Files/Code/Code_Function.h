#pragma once
// The built-in function being called. Every call path into a built-in saves the current one, sets its
// own and restores the saved one on return; argument getters name it in their error messages.
// (The function table itself grows here later; the name is all the value runtime needs of it.)

// The name of the built-in being called; "(null)" outside any built-in call.
const char* Function_CurrentName();

// Makes a built-in the current one for the lifetime of a scope.
class FunctionCallScope {
public:
    explicit FunctionCallScope(const char* name);
    ~FunctionCallScope();
    FunctionCallScope(const FunctionCallScope&) = delete;
    FunctionCallScope& operator=(const FunctionCallScope&) = delete;

private:
    const char* m_saved;
};
