/*
 * Answers staff reads from vectors the test fills and turns writes into log entries. Objects are
 * logged as JSON, integer ids pass through one private helper that turns them into text, and
 * string ids go to the log as they are. No write reaches the vectors, so reads give the same data
 * before and after a save or delete unless the test changes it. Being built on virtual bases, this
 * class can share one RecordingLog with other repository parts in a combined object.
 */
#pragma once

#include <string>
#include <vector>

#include "core/repository/data_repository_personnel.h"
#include "recording_log.h"

namespace tavrin::testing {

// Recording stand-in for the data repository's staff part: every call is
// logged with its arguments (integer identifiers in decimal text); reads
// answer what the test put in.
class RecordingRepositoryPersonnel : public virtual DataRepositoryPersonnel, public virtual RecordingLog {
public:
    std::vector<personnel::Personnel> personnels;
    std::vector<personnel::Competence> competences;
    std::vector<personnel::PersonnelCompetence> personnelCompetences;
    std::vector<personnel::Conge> conges;
    std::vector<personnel::Department> departments;
    std::vector<personnel::Poste> postes;
    std::vector<personnel::FichePaie> fichesPaie;
    std::vector<pointage::Pointage> pointages;

    std::vector<personnel::Personnel> getPersonnels() override {
        record("getPersonnels");
        return personnels;
    }
    // One operation name is logged whether or not the person is already in personnels, so the
    // entry does not tell a new record from a changed one.
    void savePersonnel(const personnel::Personnel& p) override { record("savePersonnel", Json::array({p.toJson()})); }
    // Logged as text: id 42 gives ["42"], so an expected value written as the number 42 does not
    // match.
    void deletePersonnel(std::int64_t id) override { recordStaffId("deletePersonnel", id); }

    std::vector<personnel::Competence> getCompetences() override {
        record("getCompetences");
        return competences;
    }
    void addCompetence(const personnel::Competence& c) override { record("addCompetence", Json::array({c.toJson()})); }
    void updateCompetence(const personnel::Competence& c) override {
        record("updateCompetence", Json::array({c.toJson()}));
    }
    void deleteCompetence(std::int64_t id) override { recordStaffId("deleteCompetence", id); }

    std::vector<personnel::PersonnelCompetence> getPersonnelCompetences() override {
        record("getPersonnelCompetences");
        return personnelCompetences;
    }
    // Logs the link object but leaves personnelCompetences alone; a test that needs the link to be
    // readable adds it to the vector itself.
    void assignCompetence(const personnel::PersonnelCompetence& pc) override {
        record("assignCompetence", Json::array({pc.toJson()}));
    }
    // This id is already a string, unlike the integer ids of the other deletes here, so it goes
    // straight to record without recordStaffId.
    void deletePersonnelCompetence(const std::string& id) override {
        record("deletePersonnelCompetence", Json::array({id}));
    }

    std::vector<personnel::Conge> getConges() override {
        record("getConges");
        return conges;
    }
    void addConge(const personnel::Conge& c) override { record("addConge", Json::array({c.toJson()})); }
    void updateConge(const personnel::Conge& c) override { record("updateConge", Json::array({c.toJson()})); }
    void deleteConge(std::int64_t id) override { recordStaffId("deleteConge", id); }

    std::vector<personnel::Department> getDepartments() override {
        record("getDepartments");
        return departments;
    }
    void addDepartment(const personnel::Department& d) override { record("addDepartment", Json::array({d.toJson()})); }
    void updateDepartment(const personnel::Department& d) override {
        record("updateDepartment", Json::array({d.toJson()}));
    }
    void deleteDepartment(std::int64_t id) override { recordStaffId("deleteDepartment", id); }

    std::vector<personnel::Poste> getPostes() override {
        record("getPostes");
        return postes;
    }
    void addPoste(const personnel::Poste& p) override { record("addPoste", Json::array({p.toJson()})); }
    void updatePoste(const personnel::Poste& p) override { record("updatePoste", Json::array({p.toJson()})); }
    void deletePoste(std::int64_t id) override { recordStaffId("deletePoste", id); }

    std::vector<personnel::FichePaie> getFichesPaie() override {
        record("getFichesPaie");
        return fichesPaie;
    }
    void addFichePaie(const personnel::FichePaie& f) override { record("addFichePaie", Json::array({f.toJson()})); }
    void updateFichePaie(const personnel::FichePaie& f) override {
        record("updateFichePaie", Json::array({f.toJson()}));
    }
    void deleteFichePaie(std::int64_t id) override { recordStaffId("deleteFichePaie", id); }
    // Returns nullopt for any id, even one present in fichesPaie, so the caller sees an empty
    // result. The entry holds the id alone; the status and date are unnamed parameters and do not
    // appear in the log.
    std::optional<personnel::FichePaie> avancerFichePaie(std::int64_t id, personnel::StatutPaie, const DateTime&) override {
        recordStaffId("avancerFichePaie", id);
        return std::nullopt;
    }

    std::vector<pointage::Pointage> getPointages() override {
        record("getPointages");
        return pointages;
    }
    void addPointage(const pointage::Pointage& p) override { record("addPointage", Json::array({p.toJson()})); }
    void updatePointage(const pointage::Pointage& p) override { record("updatePointage", Json::array({p.toJson()})); }
    void deletePointage(std::int64_t id) override { recordStaffId("deletePointage", id); }

private:
    // Keeps the id format the same for the integer deletes and avancerFichePaie. The full 64-bit
    // range is kept, sign included: -1 becomes "-1".
    void recordStaffId(std::string operation, std::int64_t id) {
        // operation is a by-value parameter that is not used again, so it can be moved from.
        record(std::move(operation), Json::array({std::to_string(id)}));
    }
};

}  // namespace tavrin::testing
