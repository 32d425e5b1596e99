/*
 * Writes the large project that the kill test saves over and over, and afterwards decides whether
 * each of the checked files is one whole generation. The writer and the checkers depend on each
 * other: ending bytes, counts and texts are laid down by WriteProject and SourceText and demanded
 * again by the matching check. A check returns an empty string for a good file, otherwise the
 * problem in words, and hands back the generation it read through its reference parameter. A
 * failure found before the generation is read leaves that parameter as it was.
 */
#include "SaveAllKit.h"

#include "ide/project/KestrumIni.h"
#include "kit/Files.h"
#include "shared/xml/XML.h"

namespace saveallkit {

namespace {

// stoi stops at the first character that is no digit, so used is compared with the length: "12"
// gives 12, "12x" gives -1. Empty or too large a number throws and gives -1 as well.
int Number(const std::string& text) {
    try {
        std::size_t used = 0;
        const int n = std::stoi(text, &used);
        return used == text.size() && n >= 0 ? n : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace

// The text depends on the generation alone, which lets CheckSource build it again and compare it
// byte for byte.
std::string SourceText(int generation) {
    const std::string g = std::to_string(generation);
    std::string text = "<?php\n// generation " + g + "\n";
    for (int i = 0; i < 2500; ++i)
        text += "$line" + std::to_string(i) + " = \"generation " + g + " line " + std::to_string(i) + "\";\n";
    return text + "// end of generation " + g + "\n?>\n";
}

std::string WriteProject(const std::string& projectsFolder) {
    const std::string folder = projectsFolder + "Big/";
    std::string ksp =
        "[Project]\r\nDescription=generation 0\r\nTitle=Big\r\n\r\n[Resource]\r\nFile=Windows.xml\r\n"
        "\r\n[Data]\r\n";
    for (int i = 0; i < kKeys; ++i)
        ksp += "Key" + std::to_string(i) + "=value " + std::to_string(i) + " of the big project\r\n";
    // The last key line ends in CRLF and this adds another, giving the empty line at the end that
    // CheckProjectFile looks for.
    kit::WriteFile(folder + "Big.ksp", ksp + "\r\n");
    std::string xml = "<?xml version=\"1.0\"?>\r\n<Windows>\r\n";
    for (int w = 0; w < kWindows; ++w) {
        xml += " <WINDOW id=\"Wnd" + std::to_string(w) + "\" gen=\"0\" w=\"400\" h=\"250\">\r\n";
        for (int c = 0; c < 4; ++c)
            xml += "  <CONTROL type=\"Button\" id=\"btn" + std::to_string(c) + "\" text=\"Button number " +
                   std::to_string(c) + "\" x=\"10\" y=\"10\" w=\"80\" h=\"24\"/>\r\n";
        xml += " </WINDOW>\r\n";
    }
    kit::WriteFile(folder + "Windows.xml", xml + "</Windows>\r\n");
    kit::WriteFile(folder + "Main.php", "<?php ?>");
    kit::WriteFile(folder + "Big.php", SourceText(0));
    return folder + "Big.ksp";
}

std::string CheckSource(const std::string& bytes, int& generation) {
    const std::string head = "<?php\n// generation ";
    if (bytes.compare(0, head.size(), head) != 0)
        return "the source file does not start as written (" + std::to_string(bytes.size()) + " bytes)";
    generation = Number(bytes.substr(head.size(), bytes.find('\n', head.size()) - head.size()));
    if (generation < 0 || bytes != SourceText(generation))
        return "the source file is not one generation's whole text (" + std::to_string(bytes.size()) +
               " bytes)";
    return {};
}

std::string CheckWindows(const std::string& bytes, int& generation) {
    const std::string tail = "</Windows>\r\n";
    // The size test comes first, since the subtraction would wrap around for a shorter text.
    if (bytes.size() < tail.size() || bytes.compare(bytes.size() - tail.size(), tail.size(), tail) != 0)
        return "the window file is cut short (" + std::to_string(bytes.size()) + " bytes)";
    TXMLTree tree;
    tree.LoadFromString(bytes);
    const TXMLNode* root = tree.Root();
    if (!root || root->ChildCount() != static_cast<std::size_t>(kWindows))
        return "the window file lost windows";
    generation = Number(root->Child(0)->GetAttribute("gen"));
    // The first window sets the generation for the rest. If none has a readable one, -1 equals -1
    // throughout and the return below reports it.
    for (const auto& window : root->Children())
        if (Number(window->GetAttribute("gen")) != generation || window->ChildCount() != 4)
            return "the window file mixes generations or lost controls";
    return generation < 0 ? "the window file has no generation" : std::string();
}

std::string CheckProjectFile(const std::string& bytes, int& generation) {
    if (bytes.size() < 4 || bytes.compare(bytes.size() - 4, 4, "\r\n\r\n") != 0)
        return "the project file is cut short (" + std::to_string(bytes.size()) + " bytes)";
    TKestrumINI store;
    store.LoadFromString(bytes);
    for (int i = 0; i < kKeys; ++i)
        if (store.ValueOf("Data.Key" + std::to_string(i)) !=
            "value " + std::to_string(i) + " of the big project")
            return "the project file lost key " + std::to_string(i);
    const std::string description = store.ValueOf("Project.Description");
    if (description.rfind("generation ", 0) != 0)
        return "the project file lost its description";
    // The prefix has 11 characters, so "generation 3" leaves "3".
    generation = Number(description.substr(11));
    return generation < 0 ? "the project file has no generation" : std::string();
}

} // namespace saveallkit
