#pragma once
// Requests to the backend's Java class "com/vessik/ParseX".
class ParseX_Android {
public:
    static ParseX_Android* shared();
    static constexpr const char* kClass = "com/vessik/ParseX";

    void setBGTrue();
    void setBGFalse();

private:
    ParseX_Android() = default;
};
