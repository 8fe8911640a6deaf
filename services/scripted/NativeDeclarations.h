#pragma once
// What the Java side knows of each native callback: its exported name and Java signature.
#include <string>
#include <vector>

namespace services {

struct NativeDeclaration {
    std::string name;       // exported name, Java_com_vessik_...
    std::string signature;  // Java signature, e.g. "(Ljava/lang/String;I)V"
};

const std::vector<NativeDeclaration>& nativeDeclarations();
const NativeDeclaration* findNativeDeclaration(const std::string& name);

}  // namespace services
