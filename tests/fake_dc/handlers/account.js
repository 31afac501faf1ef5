// account.*: the two-step password settings with a fresh SRP challenge.
export default {
  'account.getPassword': ({ fake, keyRecord }) => fake.login.passwordSettings(keyRecord),
};
